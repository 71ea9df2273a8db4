#pragma once
// Delayed calls and routines. Both belong to a component and die with it: a
// delayed call whose owner is gone is dropped, routines stop when their owner's
// object is deactivated or destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;
struct Clock;

struct RoutineEntry {
  Routine::Handle handle;
  Ref<Component> owner;
  Component* ownerRaw = nullptr;  // identity only, for stopping by owner
  Routine::Wait wait = Routine::Wait::None;
  double until = 0;  // due time for Seconds/RealSeconds
  long frame = 0;    // frame in which the routine last suspended
  std::function<bool()> condition;
  bool running = false;
  bool stopRequested = false;
  bool woken = false;  // external waits
  Scheduler* scheduler = nullptr;
};

class Scheduler {
 public:
  explicit Scheduler(const Clock& clock) : clock(clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;

  /// Schedules `call` on `owner` after `delay` scaled seconds. `name` is the
  /// method's registered name, kept for logs and queries.
  void Invoke(Component& owner, const std::string& name, std::function<void(Component&)> call,
              float delay);
  /// Drops the owner's pending delayed calls (all, or those of one method name).
  void CancelInvoke(const Component& owner, const std::string& name = {});
  bool IsInvoking(const Component& owner, const std::string& name = {}) const;

  /// Starts a routine: it runs at once up to its first wait.
  void Start(Component& owner, Routine routine);
  /// Stops the owner's routines (deactivation, destruction, StopAllRoutines).
  void StopRoutinesOf(const Component& owner);
  size_t RoutineCount() const { return routines.size(); }

  /// Parks a routine until Wake(entry) is called from an outside source (network).
  void Park(RoutineEntry& entry) { entry.wait = Routine::Wait::External; }
  /// Marks a parked routine ready; it resumes in the next routine phase.
  void Wake(RoutineEntry& entry) { entry.woken = true; }

  const Clock& GetClock() const { return clock; }

  /// Frame phase: delayed calls that are due, then routines whose wait is over.
  void RunDue();
  /// Frame phase: routines waiting for the end of the frame.
  void RunEndOfFrame();

 private:
  struct Call {
    Ref<Component> owner;
    const Component* ownerRaw;
    std::string name;
    std::function<void(Component&)> call;
    double due;
    uint64_t seq;
  };
  void Resume(RoutineEntry& e);
  void Sweep();

  const Clock& clock;
  std::vector<Call> calls;
  uint64_t nextSeq = 0;
  int iterating = 0;  // routine list is being walked: removals wait for the sweep
  std::vector<std::unique_ptr<RoutineEntry>> routines;
};

}  // namespace engine
