#pragma once
// The stack-runner workload: M loose cones, K cream machines and a track of
// length L, run by the game's own StackController and CollisionDetection with
// the holder swept across the track, physics at 0.02 s steps and frames at
// 1/60 s. Prints one JSON line with the timings and the result.

#include <iosfwd>
#include <memory>

#include "app/sim/DriverOptions.h"

namespace engine {
class HeadlessRuntime;
}

namespace app {

class Workload {
 public:
  explicit Workload(const DriverOptions& options);
  ~Workload();
  /// Runs it once; the scene stays until the Workload goes.
  bool Run(std::ostream& out);

 private:
  const DriverOptions& options;
  std::unique_ptr<engine::HeadlessRuntime> sim;
};

}  // namespace app
