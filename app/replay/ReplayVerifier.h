#pragma once
// Checks a replay's `state` and `digest` lines (ReplayRecorder.h) against the
// game replaying it. The `state` lines build up the state as recorded; at a
// `digest` line the game's own state must hash to the recorded digest. When
// it does not, the report names the frame, the first object or preference in
// the state's order whose value differs, and both values.

#include <map>
#include <string>

namespace engine {
class Engine;
}

namespace app {

class ReplayVerifier {
 public:
  explicit ReplayVerifier(engine::Engine& engine) : engine(engine) {}

  /// One `state` or `digest` line; returns the mismatch or a bad line's error,
  /// or empty when it holds.
  std::string Check(const std::string& line);
  /// Digests that matched so far.
  int Matched() const { return matched; }

 private:
  std::string Compare(const std::string& digest);

  engine::Engine& engine;
  std::map<std::string, std::string> recorded;
  int matched = 0;
};

}  // namespace app
