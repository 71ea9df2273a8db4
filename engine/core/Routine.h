#pragma once
// Routines: functions returning engine::Routine that wait with co_await,
//   co_await NextFrame{};      co_await Seconds{2.f};     (scaled)
//   co_await RealSeconds{1.f}; co_await EndOfFrame{};     co_await Until{[&]{ return ready; }};
// A routine belongs to the component that started it and stops when that
// component's object is deactivated or destroyed. It resumes on the main thread
// only, from the frame's routine phases.

#include "engine/core/Coroutine.h"
#include <functional>

namespace engine {

class Scheduler;
struct RoutineEntry;

struct NextFrame {};
struct Seconds {
  float seconds;
};
struct RealSeconds {
  float seconds;
};
struct EndOfFrame {};
struct Until {
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  enum class Wait { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, External };

  struct promise_type {
    RoutineEntry* entry = nullptr;  // set by the scheduler before the first resume

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Awaiter {
      promise_type& promise;
      Wait wait;
      double amount = 0;
      std::function<bool()> condition;
      bool await_ready() const noexcept { return false; }
      void await_suspend(Handle) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(NextFrame) { return {*this, Wait::NextFrame, 0, {}}; }
    Awaiter await_transform(Seconds s) { return {*this, Wait::Seconds, s.seconds, {}}; }
    Awaiter await_transform(RealSeconds s) { return {*this, Wait::RealSeconds, s.seconds, {}}; }
    Awaiter await_transform(EndOfFrame) { return {*this, Wait::EndOfFrame, 0, {}}; }
    Awaiter await_transform(Until u) { return {*this, Wait::Until, 0, std::move(u.condition)}; }
    /// Anything else that knows how to park on the scheduler (network requests).
    template <class A>
    A&& await_transform(A&& a) {
      return static_cast<A&&>(a);
    }
  };

  Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (handle) handle.destroy();
  }
  /// Hands the coroutine to the scheduler.
  Handle Release() {
    Handle h = handle;
    handle = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : handle(h) {}
  Handle handle;
};

}  // namespace engine
