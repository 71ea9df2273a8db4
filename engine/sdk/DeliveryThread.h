#pragma once
// A thread that carries finished work to the main-thread queue after a delay,
// as a remote service's replies arrive late and off the main thread. The work
// is prepared on the main thread; this thread only waits and posts it.
// Destroying it drops what is still waiting.
//
// A build without threads (the browser's) has the same contract through the
// browser's own timers (DeliveryTimers.cpp): the work is posted from the event
// loop when due, and WaitIdle cannot wait, so it posts at once what is left.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainThreadQueue;

class DeliveryThread {
 public:
  explicit DeliveryThread(MainThreadQueue& queue);
  ~DeliveryThread();
  DeliveryThread(const DeliveryThread&) = delete;
  DeliveryThread& operator=(const DeliveryThread&) = delete;

  /// Posts `work` to the queue `seconds` of real time from now, after
  /// everything due earlier; work due at the same moment keeps its order.
  void Deliver(std::function<void()> work, double seconds = 0);
  /// Blocks until everything handed in so far has been posted.
  void WaitIdle();

 private:
  using Clock = std::chrono::steady_clock;
  struct Job {
    Clock::time_point due;
    unsigned long serial;
    std::function<void()> work;
  };
  void Run();

  MainThreadQueue& queue;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::vector<Job> jobs;
  unsigned long nextSerial = 0;
  bool posting = false;
  bool stopping = false;
  long timer = 0;      // the browser's timeout for the earliest job, in builds without threads
  std::thread thread;  // last: it starts once the rest is ready
};

}  // namespace engine
