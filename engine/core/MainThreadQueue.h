#pragma once
// Work handed to the main loop by other threads: an SDK's notifications arrive
// on its own threads and must not touch game state there. Post is safe from
// any thread; Drain runs on the main thread, in the frame's first phase, the
// work in the order it was posted. Work posted while a drain runs waits for
// the next frame, so a notification that posts another cannot loop a frame.

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  /// Queues `work` for the main loop. Any thread.
  void Post(std::function<void()> work);
  /// Runs what was posted before this call, in order; returns how many ran.
  /// Main thread only.
  int Drain();
  /// How many are waiting. Any thread.
  size_t Pending() const;

 private:
  mutable std::mutex mutex;
  std::vector<std::function<void()>> queued;
  std::vector<std::function<void()>> running;  // the batch being drained, kept for its storage
};

}  // namespace engine
