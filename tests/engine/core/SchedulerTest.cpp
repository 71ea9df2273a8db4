// Delayed calls and routines: when they run, what freezes them, and that they
// die with their owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

// Shares the journal filter; journal lines carry the frame number, so comparing them checks both
// what ran and when.
class SchedulerTest : public CoreTest {
 protected:
  /// Journal lines of one event, e.g. all "Ping"s.
  Lines Only(std::string_view event) {
    Lines out;
    // The event is the text after the first dot, so "3:P.Ping" matches "Ping". The whole line is
    // kept, frame number included, and object names must not contain a dot.
    for (auto& l : journal)
      if (l.substr(l.find('.') + 1) == event) out.push_back(l);
    return out;
  }
};

struct DelayCase {
  const char* name;
  float dt;
  float delay;
  long frame;  // the frame whose delayed-call phase runs it (scheduled in frame 1's Update)
};

class InvokeTimingTest : public SchedulerTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(InvokeTimingTest, RunsInTheFirstFrameWhoseTimeReachesTheDueTime) {
  const DelayCase& c = GetParam();
  Probe* p = MakeProbe("P");
  Probe::hook = [&](Probe& pr, std::string_view ev) {
    // Scheduling only in frame 1 gives each case one call, with its delay counted from that
    // frame's time.
    if (ev == "Update" && pr.GetEngine().clock.frameCount == 1) pr.Invoke(&Probe::Ping, c.delay);
  };
  // Twelve frames go well past the latest expected frame, 5, so a call that ran twice would show
  // up.
  for (int i = 0; i < 12; ++i) eng->Frame(c.dt);
  EXPECT_EQ(Only("Ping"), (Lines{std::to_string(c.frame) + ":P.Ping"}));
  EXPECT_FALSE(p->IsInvoking(&Probe::Ping));
}

// With 0.25 s frames, a delay of 0.3 s is not reached one frame later (0.25) but is two frames
// later (0.5), hence frame 3. A zero or negative delay still makes the delayed-call phase of the
// same frame. In the last case a 1 s frame must count for less than 0.5 s of game time, or the
// call would run in frame 2.
INSTANTIATE_TEST_SUITE_P(Delays, InvokeTimingTest,
                         ::testing::Values(DelayCase{"ZeroRunsThisFrame", 0.25f, 0.f, 1},
                                           DelayCase{"NegativeIsZero", 0.25f, -1.f, 1},
                                           DelayCase{"TinyWaitsAFrame", 0.25f, 1e-6f, 2},
                                           DelayCase{"ExactlyOneFrame", 0.25f, 0.25f, 2},
                                           DelayCase{"JustOverOneFrame", 0.25f, 0.3f, 3},
                                           DelayCase{"OneSecond", 0.25f, 1.f, 5},
                                           DelayCase{"TenthsAddUp", 0.1f, 0.2f, 3},
                                           DelayCase{"LongFramesAreCapped", 1.f, 0.5f, 3}),
                         [](const ::testing::TestParamInfo<DelayCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(SchedulerTest, ZeroDelayCallScheduledByADelayedCallWaitsForTheNextFrame) {
  // The call made by the test and two made from the hook give three Pings. If a zero delay were
  // served within the running phase, all three would carry frame 1.
  int left = 3;
  Probe* p = MakeProbe("P");
  Probe::hook = [&](Probe& pr, std::string_view ev) {
    if (ev == "Ping" && --left > 0) pr.Invoke(&Probe::Ping, 0.f);
  };
  p->Invoke(&Probe::Ping, 0.f);
  Frames(4, 0.01f);
  EXPECT_EQ(Only("Ping"), (Lines{"1:P.Ping", "2:P.Ping", "3:P.Ping"}));
}

// The routine keeps only a reference to the probe, so the probe must be alive whenever it resumes.
engine::Routine Waits(Probe& p) {
  co_await engine::Seconds{0.1f};
  p.Record("Seconds");
}
engine::Routine RealWaits(Probe& p) {
  co_await engine::RealSeconds{0.1f};
  p.Record("RealSeconds");
}
engine::Routine EveryFrameEnd(Probe& p) {
  for (;;) {
    co_await engine::EndOfFrame{};
    p.Record("EndOfFrame");
  }
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesScaledWaitsOnly) {
  Probe* p = MakeProbe("P");
  eng->clock.timeScale = 0;
  p->Invoke(&Probe::Ping, 0.1f);
  p->StartRoutine(Waits(*p));
  p->StartRoutine(RealWaits(*p));
  p->StartRoutine(EveryFrameEnd(*p));
  // The real wait of 0.1 s is reached in frame 2 (0.05 + 0.05), although game time stands still.
  Frames(5, 0.05f);  // 0.25 s of real time, none of game time
  EXPECT_EQ(Only("Ping"), Lines{});
  EXPECT_EQ(Only("Seconds"), Lines{});
  EXPECT_EQ(Only("RealSeconds"), Lines{"2:P.RealSeconds"});
  EXPECT_EQ(Only("EndOfFrame").size(), 5u);

  eng->clock.timeScale = 1;
  // Game time moves again from frame 6, so the 0.1 s waits come due in frame 7; the frozen frames
  // count for nothing.
  Frames(2, 0.05f);
  EXPECT_EQ(Only("Ping"), Lines{"7:P.Ping"});
  EXPECT_EQ(Only("Seconds"), Lines{"7:P.Seconds"});
}

// A way to destroy the owner of a delayed call: the component alone or its whole object.
struct OwnerCase {
  const char* name;
  void (*act)(Engine&, Probe&);
};

class DeadOwnerInvokeTest : public SchedulerTest,
                            public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(DeadOwnerInvokeTest, DelayedCallOfADestroyedComponentNeverRuns) {
  Probe* p = MakeProbe("P");
  // The control: the same delay on a surviving owner must still fire, in frame 3, when 0.06 s have
  // passed.
  MakeProbe("Other")->Invoke(&Probe::Pong, 0.05f);
  p->Invoke(&Probe::Ping, 0.05f);
  eng->Frame(0.02f);
  GetParam().act(*eng, *p);  // before the call is due
  Frames(2, 0.02f);
  // Destroyed in the frame it falls due, before the delayed-call phase.
  Probe* q = MakeProbe("Q");
  // Scheduled after frame 3 and due in frame 4, whose Update destroys the owner first. Update runs
  // before the delayed-call phase, so the due call must find its owner dead.
  q->Invoke(&Probe::Ping, 0.02f);
  Probe::hook = [this](Probe& pr, std::string_view ev) {
    if (pr.GetGameObject().name == "Q" && ev == "Update") GetParam().act(*eng, pr);
  };
  Frames(3, 0.02f);
  EXPECT_EQ(Only("Ping"), Lines{});
  EXPECT_EQ(Only("Pong"), Lines{"3:Other.Pong"});
}

INSTANTIATE_TEST_SUITE_P(
    Owners, DeadOwnerInvokeTest,
    ::testing::Values(OwnerCase{"Component", [](Engine& e, Probe& p) { e.Destroy(&p); }},
                      OwnerCase{"Object",
                                [](Engine& e, Probe& p) { e.Destroy(&p.GetGameObject()); }}),
    [](const ::testing::TestParamInfo<OwnerCase>& i) { return std::string(i.param.name); });

TEST_F(SchedulerTest, CancelInvokeDropsOneMethodOrAll) {
  Probe* p = MakeProbe("P");
  Probe* other = MakeProbe("Other");
  p->Invoke(&Probe::Ping, 0.25f);
  p->Invoke(&Probe::Ping, 0.5f);
  p->Invoke(&Probe::Pong, 0.25f);
  other->Invoke(&Probe::Ping, 0.25f);
  // Drops both pending Pings of this component, but neither its Pong nor the Ping of the other
  // component.
  p->CancelInvoke(&Probe::Ping);
  EXPECT_FALSE(p->IsInvoking(&Probe::Ping));
  EXPECT_TRUE(p->IsInvoking(&Probe::Pong));
  EXPECT_TRUE(other->IsInvoking(&Probe::Ping));
  // 0.0625 is exact in binary, so four frames make exactly 0.25 s. Twelve frames make 0.75 s, past
  // the cancelled call at 0.5 s.
  Frames(12, 0.0625f);
  EXPECT_EQ(Only("Ping"), Lines{"4:Other.Ping"});
  EXPECT_EQ(Only("Pong"), Lines{"4:P.Pong"});

  journal.clear();
  p->Invoke(&Probe::Ping, 0.25f);
  p->Invoke(&Probe::Pong, 0.25f);
  // Without an argument, every pending call of the component goes.
  p->CancelInvoke();
  EXPECT_FALSE(p->IsInvoking(&Probe::Pong));
  Frames(10, 0.0625f);
  EXPECT_EQ(Only("Ping"), Lines{});
  EXPECT_EQ(Only("Pong"), Lines{});
}

TEST_F(SchedulerTest, InvokeOfAnUnregisteredMethodIsReported) {
  Probe* p = MakeProbe("P");
  p->Invoke(&Probe::NotRegistered, 0.f);
  // No frame has run, so the report comes from Invoke itself and not from the delayed-call phase.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("never registered"), std::string::npos);
}

// Numbers its resumes, so a test can tell from the tick number whether a frame was missed.
engine::Routine Ticks(Probe& p) {
  for (int i = 1;; ++i) {
    co_await engine::NextFrame{};
    p.Record("Tick" + std::to_string(i));
  }
}

TEST_F(SchedulerTest, NextFrameFromUpdateResumesInTheNextFrame) {
  Probe::hook = [](Probe& p, std::string_view ev) {
    if (ev == "Update" && p.GetEngine().clock.frameCount == 1) p.StartRoutine(Ticks(p));
  };
  MakeProbe("P");
  Frames(3, 0.001f);
  // Routines resume between Update and LateUpdate. This one starts in frame 1's Update, before
  // that phase, yet must not tick until frame 2. Awake and OnEnable carry frame 0 because the
  // object is made before the first frame.
  EXPECT_EQ(journal, (Lines{"0:P.Awake", "0:P.OnEnable", "1:P.Start", "1:P.Update",
                            "1:P.LateUpdate", "2:P.Update", "2:P.Tick1", "2:P.LateUpdate",
                            "3:P.Update", "3:P.Tick2", "3:P.LateUpdate"}));
}

// A way to stop the owner, an optional way to bring it back, and whether its routine is expected
// to survive. restore is null where there is nothing to switch back on.
struct StopCase {
  const char* name;
  void (*stop)(Engine&, Probe&);
  void (*restore)(Engine&, Probe&);
  bool keepsTicking;
};

class RoutineOwnerTest : public SchedulerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutineOwnerTest, RoutinesStopWithTheirObjectNotWithTheComponentSwitch) {
  const StopCase& c = GetParam();
  Probe* p = MakeProbe("P");
  p->StartRoutine(Ticks(*p));
  Frames(2, 0.01f);
  // Started outside a frame, the routine already ticks in frame 1, so tick numbers equal frame
  // numbers.
  EXPECT_EQ(Only("Tick2"), Lines{"2:P.Tick2"});
  c.stop(*eng, *p);
  eng->Frame(0.01f);
  // The owner has been off for a whole frame by now. Switching it back on must not revive a
  // stopped routine.
  if (c.restore) c.restore(*eng, *p);
  Frames(2, 0.01f);
  // Five frames have run in total. A disabled component's routine reaches Tick5 only if it also
  // ticked while disabled; pausing for that frame would leave it at Tick4.
  EXPECT_EQ(Only("Tick5").size(), c.keepsTicking ? 1u : 0u);
  EXPECT_EQ(eng->scheduler.RoutineCount(), c.keepsTicking ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, RoutineOwnerTest,
    ::testing::Values(
        StopCase{"Deactivated", [](Engine&, Probe& p) { p.GetGameObject().SetActive(false); },
                 [](Engine&, Probe& p) { p.GetGameObject().SetActive(true); }, false},
        StopCase{"ParentDeactivated",
                 [](Engine& e, Probe& p) {
                   // The object itself is never switched off, only its new parent, so the stop has
                   // to follow the hierarchy.
                   GameObject* parent = e.scenes.Active().CreateGameObject("Parent");
                   p.GetTransform().SetParent(&parent->GetTransform());
                   parent->SetActive(false);
                 },
                 [](Engine& e, Probe&) { e.scenes.FindByPath("/Parent")->SetActive(true); }, false},
        StopCase{"ObjectDestroyed", [](Engine& e, Probe& p) { e.Destroy(&p.GetGameObject()); },
                 nullptr, false},
        StopCase{"ComponentDestroyed", [](Engine& e, Probe& p) { e.Destroy(&p); }, nullptr, false},
        StopCase{"StopAllRoutines", [](Engine&, Probe& p) { p.StopAllRoutines(); }, nullptr, false},
        StopCase{"ComponentDisabled", [](Engine&, Probe& p) { p.SetEnabled(false); },
                 [](Engine&, Probe& p) { p.SetEnabled(true); }, true}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// Removes or deactivates its own object in the middle of a step, while the scheduler is resuming
// it.
engine::Routine SwitchesOffItsObject(Probe& p, bool destroy) {
  co_await engine::NextFrame{};
  p.Record("Before");
  if (destroy)
    p.GetEngine().Destroy(&p.GetGameObject());
  else
    p.GetGameObject().SetActive(false);
  p.Record("After");  // the routine runs on to its next wait
  // The routine ends at this wait and is never resumed from it.
  co_await engine::NextFrame{};
  p.Record("Never");
}

// Both rounds share one engine and its frame count runs on, so the checks count lines instead of
// comparing frame numbers.
TEST_F(SchedulerTest, RoutineThatSwitchesOffItsOwnObjectEndsCleanly) {
  for (bool destroy : {false, true}) {
    journal.clear();
    Probe* p = MakeProbe(destroy ? "D" : "S");
    p->StartRoutine(SwitchesOffItsObject(*p, destroy));
    // A second routine of the same owner, resumed after the first in the same phase.
    p->StartRoutine(Ticks(*p));
    Frames(3, 0.01f);
    EXPECT_EQ(Only("Before").size(), 1u);
    EXPECT_EQ(Only("After").size(), 1u);
    EXPECT_EQ(Only("Never").size(), 0u);
    // Its owner was switched off before its turn in that phase, so the second routine must be
    // skipped even though its wait was over.
    EXPECT_EQ(Only("Tick1").size(), 0u);
    // Destroying an active object also sends OnDisable, so both rounds expect one.
    EXPECT_EQ(Only("OnDisable").size(), 1u);
    EXPECT_EQ(eng->scheduler.RoutineCount(), 0u);
  }
}

// The flag is watched by reference, so the caller's variable must outlive the wait.
engine::Routine WaitsFor(Probe& p, const bool& flag) {
  co_await engine::Until{[&flag] { return flag; }};
  p.Record("Until");
}

TEST_F(SchedulerTest, UntilResumesInTheFirstRoutinePhaseThatSeesThePredicateTrue) {
  bool ready = false;
  Probe* p = MakeProbe("P");
  Probe::hook = [&](Probe& pr, std::string_view ev) {
    // LateUpdate comes after the routine phase, so the change made in frame 3 is first seen in
    // frame 4.
    if (ev == "LateUpdate" && pr.GetEngine().clock.frameCount == 3) ready = true;
  };
  p->StartRoutine(WaitsFor(*p, ready));
  Frames(3, 0.01f);
  EXPECT_EQ(Only("Until"), Lines{});
  eng->clock.timeScale = 0;  // predicates do not care for game time
  Frames(2, 0.01f);
  // Frame 5 also runs with the flag true, and the single line shows that the wait resumes once.
  EXPECT_EQ(Only("Until"), Lines{"4:P.Until"});
}

}  // namespace
}  // namespace coretest
