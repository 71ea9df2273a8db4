#pragma once
// A simple player: starts level N, steers toward loose cones ahead and away
// from obstacles and path cuts, takes the plain claim (or restarts), and prints
// one JSON line with what the run brought home.

#include <iosfwd>

namespace engine {
class HeadlessRuntime;
class TemplateSource;
}

namespace app {

class Autoplay {
 public:
  Autoplay(engine::HeadlessRuntime& runtime, int level) : runtime(runtime), level(level) {}
  bool Run(std::ostream& out);

  /// Where the stack should be next: the x the policy steers toward.
  float ChooseLane();
  /// The levels the content holds: Level1, Level2, ... up to the first missing one.
  static int LevelCount(const engine::TemplateSource& templates);

 private:
  void SteerToward(float x);

  engine::HeadlessRuntime& runtime;
  int level;
  float pointerX = 0;
};

}  // namespace app
