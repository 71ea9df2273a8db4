/*
 * Runs work that components put off: delayed calls, picked by due time, and coroutines, resumed
 * when their wait is over. Start runs a routine up to its first wait, await_suspend writes that
 * wait into the routine's entry, and RunDue or RunEndOfFrame reads it and hands the entry to
 * Resume. Freeing finished or stopped routines is left to Sweep, which does nothing while a pass
 * is walking the list.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Returning normally takes the coroutine on to final_suspend, so done() turns true and Sweep frees
// it; the exception goes no further.
void Routine::promise_type::unhandled_exception() {
  Log::Error("routine ended by an exception");
}

void Routine::promise_type::Awaiter::await_suspend(Handle) noexcept {
  RoutineEntry* e = promise.entry;
  e->wait = wait;
  e->condition = std::move(condition);
  const Clock& c = e->scheduler->GetClock();
  e->frame = c.frameCount;
  if (wait == Wait::Seconds) e->until = c.time + amount;
  if (wait == Wait::RealSeconds) e->until = c.realtimeSinceStartup + amount;
}

Scheduler::~Scheduler() {
  for (auto& r : routines) r->handle.destroy();
}

void Scheduler::Invoke(Component& owner, const std::string& name,
                       std::function<void(Component&)> call, float delay) {
  calls.push_back({Ref<Component>(&owner), &owner, name, std::move(call),
                   clock.time + std::max(0.f, delay), nextSeq++});
}

// Empties the function and leaves the entry in place; RunDue skips such entries and removes them
// when its calls are done. An empty name matches all of the owner's calls.
void Scheduler::CancelInvoke(const Component& owner, const std::string& name) {
  for (Call& c : calls)
    if (c.ownerRaw == &owner && (name.empty() || c.name == name)) c.call = nullptr;
}

bool Scheduler::IsInvoking(const Component& owner, const std::string& name) const {
  // The c.owner test keeps a call of a deleted component from counting for a new one at the same
  // address.
  for (const Call& c : calls)
    if (c.call && c.ownerRaw == &owner && c.owner && (name.empty() || c.name == name)) return true;
  return false;
}

void Scheduler::RunDue() {
  // Delayed calls: run those due by now, oldest due first. Calls scheduled while
  // this phase runs wait for the next one, even with delay 0, so a method that
  // re-schedules itself cannot hold the frame.
  const uint64_t scheduledBefore = nextSeq;
  for (;;) {
    auto best = calls.end();
    for (auto it = calls.begin(); it != calls.end(); ++it) {
      if (!it->call || it->due > clock.time || it->seq >= scheduledBefore) continue;
      if (best == calls.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
        best = it;
    }
    if (best == calls.end()) break;
    // Moved out and erased before it runs: the call may schedule others, and growing the vector
    // would invalidate `best`. The search then starts over.
    Call c = std::move(*best);
    calls.erase(best);
    Component* owner = c.owner.Get();
    if (owner && !owner->IsDestroyed()) c.call(*owner);
  }
  calls.erase(std::remove_if(calls.begin(), calls.end(), [](const Call& c) { return !c.call || !c.owner; }),
              calls.end());

  const double now = clock.time, real = clock.realtimeSinceStartup;
  ++iterating;
  // Walks by index because a resumed routine may Start another, which appends to the list.
  // References to entries hold, as each is allocated on its own.
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineEntry& e = *routines[i];
    bool ready = false;
    switch (e.wait) {
      // Awaited earlier in this same frame (e.g. in Update): wait for the next one.
      case Routine::Wait::NextFrame: ready = e.frame < clock.frameCount; break;
      case Routine::Wait::Seconds: ready = now >= e.until; break;
      case Routine::Wait::RealSeconds: ready = real >= e.until; break;
      case Routine::Wait::Until: ready = !e.condition || e.condition(); break;
      case Routine::Wait::External: ready = e.woken; break;
      default: break;
    }
    if (ready) Resume(e);
  }
  --iterating;
  Sweep();
}

void Scheduler::RunEndOfFrame() {
  ++iterating;
  for (size_t i = 0; i < routines.size(); ++i)
    if (routines[i]->wait == Routine::Wait::EndOfFrame) Resume(*routines[i]);
  --iterating;
  Sweep();
}

void Scheduler::Start(Component& owner, Routine routine) {
  auto e = std::make_unique<RoutineEntry>();
  e->handle = routine.Release();
  e->owner = Ref<Component>(&owner);
  e->ownerRaw = &owner;
  e->scheduler = this;
  // Linked before Resume, since the first co_await already writes its wait through this pointer.
  e->handle.promise().entry = e.get();
  RoutineEntry& ref = *e;
  routines.push_back(std::move(e));
  Resume(ref);
  Sweep();
}

void Scheduler::Resume(RoutineEntry& e) {
  if (e.stopRequested || e.handle.done()) return;
  Component* owner = e.owner.Get();
  // Start comes through here too, so a routine started on an inactive owner never runs a line.
  if (!owner || owner->IsDestroyed() || !owner->GetGameObject().ActiveInHierarchy()) {
    e.stopRequested = true;
    return;
  }
  // Reset before resuming, because the coroutine records its next wait during resume(); clearing
  // it afterwards would leave the routine waiting forever.
  e.wait = Routine::Wait::None;
  e.woken = false;
  e.running = true;
  e.handle.resume();
  e.running = false;
}

void Scheduler::StopRoutinesOf(const Component& owner) {
  for (auto& r : routines)
    if (r->ownerRaw == &owner) r->stopRequested = true;
  Sweep();
}

void Scheduler::Sweep() {
  if (iterating) return;
  // A routine may stop its own owner while it runs; its frame is freed only once
  // it has suspended again.
  for (auto it = routines.begin(); it != routines.end();) {
    RoutineEntry& e = **it;
    if (!e.running && (e.stopRequested || e.handle.done())) {
      e.handle.destroy();
      it = routines.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
