/*
 * Keeps jobs in an unsorted vector from which one worker thread picks the earliest, sleeps until
 * it is due and posts it to the main-thread queue. `mutex` guards the jobs and flags; `wake` tells
 * the worker of new work or shutdown, and `idle` tells WaitIdle that the jobs have run out.
 */
#include "engine/sdk/DeliveryThread.h"

#include <algorithm>

#include "engine/core/MainThreadQueue.h"

namespace engine {

DeliveryThread::DeliveryThread(MainThreadQueue& queue) : queue(queue), thread([this] { Run(); }) {}

DeliveryThread::~DeliveryThread() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  thread.join();
}

void DeliveryThread::Deliver(std::function<void()> work, double seconds) {
  const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  {
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back({due, nextSerial++, std::move(work)});
  }
  wake.notify_all();
}

void DeliveryThread::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex);
  // `posting` covers the moment when a job has left `jobs` but may not have reached the queue yet.
  idle.wait(lock, [this] { return (jobs.empty() && !posting) || stopping; });
}

void DeliveryThread::Run() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    if (stopping) return;
    if (jobs.empty()) {
      idle.notify_all();
      wake.wait(lock);
      continue;
    }
    auto first = std::min_element(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
      return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    });
    if (first->due > Clock::now()) {
      // A copy: the wait reads its deadline again after waking, when a
      // Deliver meanwhile may have moved the jobs.
      const Clock::time_point due = first->due;
      wake.wait_until(lock, due);
      continue;
    }
    std::function<void()> work = std::move(first->work);
    jobs.erase(first);
    posting = true;
    // The lock is released while posting, so Deliver never has to wait for the queue.
    lock.unlock();
    queue.Post(std::move(work));
    lock.lock();
    posting = false;
  }
}

}  // namespace engine
