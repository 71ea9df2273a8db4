#pragma once
// Reading single values out of content JSON: what a value is (for messages),
// whole numbers, floats within the range their field allows, vectors,
// colours, method arguments and names. Each reader returns false rather than
// let a value through that would change on its way into the game (an integer
// that does not fit, a number no float holds); the loader words the error.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace engine {

class JsonValues {
 public:
  /// The largest magnitude a float, vector or angle field takes: far beyond
  /// anything the game places or times, and well inside a float's range.
  static constexpr double kMaxNumber = 1e6;

  /// "a number", "an array", ... for error messages.
  static std::string Describe(const nlohmann::json& v);
  /// `s` in double quotes.
  static std::string Quoted(std::string_view s);
  /// A whole number (3.0 counts) that fits an int.
  static bool ReadInt(const nlohmann::json& v, int& out);
  /// Whether every number in `v` (a number, or an array of numbers) is finite
  /// and lies within [low, high].
  static bool WithinRange(const nlohmann::json& v, double low, double high);
  /// The same within [-limit, limit].
  static bool WithinRange(const nlohmann::json& v, double limit = kMaxNumber) { return WithinRange(v, -limit, limit); }
  /// An array of `minCount` to `maxCount` numbers into `out`.
  static bool ReadFloats(const nlohmann::json& v, float* out, size_t minCount, size_t maxCount);
  /// [x, y, z].
  static bool ReadVec3(const nlohmann::json& v, Vec3& out);
  /// [r, g, b] or [r, g, b, a]; alpha defaults to 1.
  static bool ReadColor(const nlohmann::json& v, Color& out);
  /// A method argument as the text a button binding stores: a string, a
  /// boolean, or a number within the float range.
  static bool ArgText(const nlohmann::json& v, std::string& out);
  /// Whether `name` (an object's name or tag) holds a control character,
  /// which would reach logs and dumps as a line break or a terminal command.
  static bool HasControlCharacter(std::string_view name);
};

}  // namespace engine
