#pragma once
// `co_await http.Get(url)` inside a routine: the routine parks on the
// scheduler and resumes in the routine phase after the request is done, with
// the finished request as the value of the co_await. If the routine is stopped
// first (its object deactivated or destroyed), the request is cancelled.

#include <memory>

#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"
#include "engine/net/HttpRequest.h"

namespace engine {

class HttpWait {
 public:
  explicit HttpWait(std::shared_ptr<HttpRequest> request) : request(std::move(request)) {}
  HttpWait(HttpWait&& o) noexcept : request(std::move(o.request)) {}
  HttpWait(const HttpWait&) = delete;
  ~HttpWait() {
    if (!request) return;
    request->waiter = nullptr;
    if (!request->done) request->Cancel();
  }

  bool await_ready() const noexcept { return request->done; }
  void await_suspend(Routine::Handle handle) noexcept {
    RoutineEntry* entry = handle.promise().entry;
    entry->scheduler->Park(*entry);
    request->waiter = entry;
  }
  std::shared_ptr<HttpRequest> await_resume() noexcept {
    request->waiter = nullptr;
    return std::move(request);
  }

 private:
  std::shared_ptr<HttpRequest> request;
};

}  // namespace engine
