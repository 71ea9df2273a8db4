/*
 * Turns single JSON values into C++ values and into words for error messages. Shape is tested
 * first, by ReadInt or by ReadFloats and its wrappers ReadVec3 and ReadColor, and limits
 * afterwards by WithinRange, which assumes numbers. No state is kept between calls, and the
 * readers report a mismatch by returning false.
 */
#include "engine/content/JsonValues.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/FloatText.h"

namespace engine {

using nlohmann::json;

std::string JsonValues::Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unusable value";
  }
}

std::string JsonValues::Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool JsonValues::ReadInt(const json& v, int& out) {
  // Unsigned values must be tested first: is_number_integer accepts them too, and
  // 18446744073709551615 read as int64_t would become -1 and pass.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT_MAX)) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i < INT_MIN || i > INT_MAX) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_float()) {
    // 3.0 is an integer to a content author.
    double d = v.get<double>();
    // 2.5 differs from its floor and NaN from itself, so both fail; the limits come before the
    // cast because converting an out-of-range double to int is undefined.
    if (d != std::floor(d) || d < INT_MIN || d > INT_MAX) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

// Needs numbers: a string element would make get<double> throw. An empty array passes.
bool JsonValues::WithinRange(const json& v, double low, double high) {
  auto one = [low, high](const json& n) {
    const double d = n.get<double>();
    return std::isfinite(d) && d >= low && d <= high;
  };
  if (v.is_number()) return one(v);
  return std::all_of(v.begin(), v.end(), one);
}

// The length is checked before writing so that out is not overrun; a later non-number returns
// false with out partly filled.
bool JsonValues::ReadFloats(const json& v, float* out, size_t minCount, size_t maxCount) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

bool JsonValues::ReadVec3(const json& v, Vec3& out) {
  float f[3];
  if (!ReadFloats(v, f, 3, 3)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}

bool JsonValues::ReadColor(const json& v, Color& out) {
  float f[4] = {1, 1, 1, 1};
  if (!ReadFloats(v, f, 3, 4)) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

bool JsonValues::ArgText(const json& v, std::string& out) {
  if (v.is_string()) {
    out = v.get<std::string>();
  } else if (v.is_boolean()) {
    out = v.get<bool>() ? "true" : "false";
  } else if (v.is_number_integer()) {
    out = v.dump();
  } else if (v.is_number_float()) {
    if (!WithinRange(v, FLT_MAX)) return false;
    const float f = v.get<float>();
    out = ShortestFloatText(f);
  } else {
    return false;
  }
  return true;
}

bool JsonValues::HasControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, UTF-8 bytes such as 0xC3 would be negative and count as below 0x20.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace engine
