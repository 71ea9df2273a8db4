// DeliveryThread for builds without threads: one browser timeout, always set
// for the earliest job, posts what is due and sets the next one.
#include "engine/sdk/DeliveryThread.h"

#include <emscripten/eventloop.h>

#include <algorithm>

#include "engine/core/MainThreadQueue.h"

namespace engine {

namespace {

bool Earlier(const auto& a, const auto& b) { return a.due != b.due ? a.due < b.due : a.serial < b.serial; }

}  // namespace

DeliveryThread::DeliveryThread(MainThreadQueue& queue) : queue(queue) {}

DeliveryThread::~DeliveryThread() {
  if (timer) emscripten_clear_timeout(timer);
}

void DeliveryThread::Deliver(std::function<void()> work, double seconds) {
  const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  jobs.push_back({due, nextSerial++, std::move(work)});
  Run();
}

void DeliveryThread::WaitIdle() {
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return Earlier(a, b); });
  for (Job& job : jobs) queue.Post(std::move(job.work));
  jobs.clear();
  Run();
}

// Posts every due job in order, then sets the timeout for the next one.
void DeliveryThread::Run() {
  if (timer) emscripten_clear_timeout(timer);
  timer = 0;
  for (;;) {
    auto first = std::min_element(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return Earlier(a, b); });
    if (first == jobs.end()) return;
    const auto now = Clock::now();
    if (first->due > now) {
      const double ms = std::chrono::duration<double, std::milli>(first->due - now).count();
      timer = emscripten_set_timeout([](void* self) {
        static_cast<DeliveryThread*>(self)->timer = 0;
        static_cast<DeliveryThread*>(self)->Run();
      }, ms, this);
      return;
    }
    std::function<void()> work = std::move(first->work);
    jobs.erase(first);
    queue.Post(std::move(work));
  }
}

}  // namespace engine
