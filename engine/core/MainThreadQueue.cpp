/*
 * Passes closures between threads through two vectors, one filled under the mutex and the other
 * run outside it.
 */
#include "engine/core/MainThreadQueue.h"

#include <utility>

namespace engine {

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex);
  queued.push_back(std::move(work));
}

int MainThreadQueue::Drain() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Jobs run after the lock is released, so one may call Post without deadlocking.
    running.swap(queued);
  }
  const int count = static_cast<int>(running.size());
  for (auto& work : running) work();
  running.clear();
  return count;
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex);
  return queued.size();
}

}  // namespace engine
