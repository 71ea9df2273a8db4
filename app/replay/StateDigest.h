#pragma once
// The game state a replay checks, as text entries in a fixed order: the
// clock, every object of the persistent and then the active scene (depth
// first, children in order), then every saved preference. An object's key is
// its path, with "#2", "#3", ... after the name of a second, third sibling of
// the same name; its value is its active flag, tag, world position and
// rotation, and local scale, with floats printed so that they read back
// exactly. The digest is a 64-bit FNV-1a hash over a hash of each key (built
// from its parent's) and of each value's bits, so that taking it writes no
// text: only the keys and values a replay's `state` lines need are printed
// (Key, Text).
//
// It reads GameObject's public accessors only, so it follows whatever the
// objects hold; it costs one walk of the scenes, which a recording does every
// few dozen frames.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

struct StateEntry {
  std::uint64_t key = 0;    // the key's hash
  std::uint64_t value = 0;  // the value's hash
  /// The object, valid until the frame runs on; null when `name` and `text`
  /// are the key and the value.
  const engine::GameObject* object = nullptr;
  int parent = -1;   // the parent object's entry, -1 for a scene root
  int sibling = 1;   // 2 for the second sibling of the same name, ...
  std::string name;  // the key of an entry without an object
  std::string text;
};

class StateDigest {
 public:
  /// The state of `engine` now, in the order above.
  static std::vector<StateEntry> Entries(engine::Engine& engine);
  /// Entry `index`'s key as a `state` line writes it: "clock", "/Path/To#2/Object", "pref KEY".
  static std::string Key(const std::vector<StateEntry>& entries, std::size_t index);
  /// The value as a `state` line writes it.
  static std::string Text(const StateEntry& entry);
  static std::uint64_t Hash(const std::vector<StateEntry>& entries);
  /// FNV-1a 64 of `bytes`, continuing from `hash`.
  static std::uint64_t Fnv(const void* bytes, std::size_t size, std::uint64_t hash = kFnvBasis);
  static constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;
  /// Sixteen lower-case hex digits.
  static std::string Hex(std::uint64_t hash);
};

}  // namespace app
