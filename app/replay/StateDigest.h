#pragma once
// The game state a replay checks, as text entries in a fixed order: the
// clock, every object of the persistent and then the active scene (depth
// first, children in order), then every saved preference. An object's key is
// its path, with "#2", "#3", ... after the name of a second, third sibling of
// the same name; its value is its active flag, tag, world position and
// rotation, and local scale, with floats printed so that they read back
// exactly. The digest is a 64-bit FNV-1a hash over the entries.
//
// It reads GameObject's public accessors only, so it follows whatever the
// objects hold; it costs one walk of the scenes, which a recording does every
// few dozen frames.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace game {

struct StateEntry {
  std::string key;    // "clock", "/Path/To#2/Object" or "pref KEY"
  std::string value;
};

class StateDigest {
 public:
  /// The state of `engine` now, in the order above.
  static std::vector<StateEntry> Entries(engine::Engine& engine);
  static std::uint64_t Hash(const std::vector<StateEntry>& entries);
  /// Sixteen lower-case hex digits.
  static std::string Hex(std::uint64_t hash);
};

}  // namespace game
