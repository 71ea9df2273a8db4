// The frame's phase order, fixed steps and time, scene loads and kept objects,
// seen through probes that journal every callback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

// Each wait ends at a different point of the frame, and the line recorded after it shows where.
// Started in frame 1, it resumes twice in frame 2 (NextFrame, then EndOfFrame), in frame 3 for the
// game-time wait and in frame 5 for the real-time one. It holds the probe by reference, so the
// probe must outlive the routine.
engine::Routine Walk(Probe& p) {
  co_await engine::NextFrame{};
  p.Record("NextFrame");
  co_await engine::EndOfFrame{};
  p.Record("EndOfFrame");
  co_await engine::Seconds{0.04f};
  p.Record("Seconds");
  co_await engine::RealSeconds{0.06f};
  p.Record("RealSeconds");
}

class FrameOrderTest : public CoreTest {};

TEST_F(FrameOrderTest, PhasesRunInOrderAcrossFramesWithNoneOneAndSeveralFixedSteps) {
  templates.scenes[0] = [](Scene& s) {
    GameObject* a = BuildProbe(s, "A");
    BuildProbe(s, "B", &a->GetTransform());
    BuildProbe(s, "C", nullptr, /*active*/ false);
  };
  // The hook runs after the event is journaled, so callbacks it sets off appear right behind the
  // line that caused them, as 4:C.Awake does behind 4:A.Update.
  Probe::hook = [this](Probe& p, std::string_view ev) {
    long f = p.GetEngine().clock.frameCount;
    // Only A's events act; without this B's callbacks would repeat each action in the same frame.
    if (p.GetGameObject().name != "A") return;
    if (ev == "Start") {
      p.Invoke(&Probe::Ping, 0.03f);
      p.StartRoutine(Walk(p));
    }
    if (ev == "Update" && f == 4) eng->scenes.FindByPath("/C")->SetActive(true);
    if (ev == "LateUpdate" && f == 4) eng->Destroy(eng->scenes.FindByPath("/A/B"));
  };

  LoadNow(0);
  // Both objects wake before either is enabled. C is missing because it was built inactive.
  EXPECT_EQ(Take(), (Lines{"0:A.Awake", "0:B.Awake", "0:A.OnEnable", "0:B.OnEnable"}));

  eng->Frame(0.01f);  // t 0.01, no fixed step
  EXPECT_EQ(Take(), (Lines{"1:A.Start", "1:B.Start", "1:A.Update", "1:B.Update", "1:A.LateUpdate",
                           "1:B.LateUpdate"}));

  eng->Frame(0.01f);  // t 0.02, one step
  EXPECT_EQ(Take(), (Lines{"2:A.FixedUpdate", "2:B.FixedUpdate", "2:A.Update", "2:B.Update",
                           "2:A.NextFrame", "2:A.LateUpdate", "2:B.LateUpdate", "2:A.EndOfFrame"}));

  eng->Frame(
      0.05f);  // t 0.07, two steps, 0.01 carried; the delayed call (due 0.04) runs before routines
  EXPECT_EQ(Take(), (Lines{"3:A.FixedUpdate", "3:B.FixedUpdate", "3:A.FixedUpdate",
                           "3:B.FixedUpdate", "3:A.Update", "3:B.Update", "3:A.Ping", "3:A.Seconds",
                           "3:A.LateUpdate", "3:B.LateUpdate"}));

  // Three steps; C, built inactive, wakes at its first activation but starts only
  // in the next update phase; B is destroyed in A's LateUpdate and goes quiet at once.
  eng->Frame(0.05f);
  // The 0.01 carried over plus 0.05 makes 0.06, hence three steps of 0.02. B has no LateUpdate
  // line, since A's ran first and destroyed it.
  EXPECT_EQ(Take(),
            (Lines{"4:A.FixedUpdate", "4:B.FixedUpdate", "4:A.FixedUpdate", "4:B.FixedUpdate",
                   "4:A.FixedUpdate", "4:B.FixedUpdate", "4:A.Update", "4:C.Awake", "4:C.OnEnable",
                   "4:B.Update", "4:A.LateUpdate", "4:B.OnDisable", "4:B.OnDestroy"}));

  eng->Frame(
      0.02f);  // one step; C gets no FixedUpdate before its Start; real time 0.14 ends the wait
  // The real-time wait began in frame 3 at 0.07 and is due at 0.13: frame 4 at 0.12 is too early,
  // frame 5 at 0.14 ends it.
  EXPECT_EQ(Take(), (Lines{"5:A.FixedUpdate", "5:C.Start", "5:A.Update", "5:C.Update",
                           "5:A.RealSeconds", "5:A.LateUpdate", "5:C.LateUpdate"}));
  // A routine that has run to its end must not stay in the scheduler.
  EXPECT_EQ(eng->scheduler.RoutineCount(), 0u);
}

// Counts the fixed steps of each frame and checks the clock inside them.
class Stepper : public Component {
  ENGINE_COMPONENT(Stepper)

 public:
  std::vector<int> stepsPerFrame;
  std::vector<float> frameDelta;
  int steps = 0;
  // Stays true once a single step has seen a wrong clock, so one check after all frames is enough.
  bool badStepClock = false;

  void FixedUpdate() override {
    const engine::Clock& c = GetEngine().clock;
    if (!c.inFixedStep || c.deltaTime != c.fixedDeltaTime) badStepClock = true;
    ++steps;
  }
  // Fixed steps come before Update in a frame, so the count seen here belongs to this frame and is
  // then reset for the next.
  void Update() override {
    stepsPerFrame.push_back(steps);
    frameDelta.push_back(GetEngine().clock.deltaTime);
    steps = 0;
  }
};

// dts and steps pair up by index: steps[i] is the number of fixed steps expected in the frame of
// length dts[i].
struct StepCase {
  const char* name;
  float timeScale;
  std::vector<float> dts;
  std::vector<int> steps;
};

class FixedStepTest : public CoreTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepTest, StepsPerFrameFollowTheScaledCappedAccumulator) {
  const StepCase& c = GetParam();
  Stepper* s = Make("S")->AddComponent<Stepper>();
  // A component gets no FixedUpdate before its Start, so without this frame the first measured one
  // could miss steps. Its own entries are cleared below.
  eng->Frame(0);  // starts the stepper; no time passes
  s->stepsPerFrame.clear();
  s->frameDelta.clear();

  eng->clock.timeScale = c.timeScale;
  for (float dt : c.dts) eng->Frame(dt);
  EXPECT_EQ(s->stepsPerFrame, c.steps);
  EXPECT_FALSE(s->badStepClock);
  // The frame time is capped first and scaled afterwards, so at double speed the delta may exceed
  // the cap.
  for (size_t i = 0; i < c.dts.size(); ++i)
    EXPECT_FLOAT_EQ(s->frameDelta[i],
                    std::min(c.dts[i], engine::Clock::kMaxFrameTime) * c.timeScale)
        << i;
}

// FiftyMsCarriesTheRest: 0.05 gives two steps of 0.02 and leaves 0.01; the next frame has 0.06,
// gives three and leaves nothing, so the pattern repeats. DoubleSpeedIsCapped: 0.25 at scale 2 is
// 0.5 of game time, about 25 steps, but a frame stops at 16. The case names become test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedStepTest,
    ::testing::Values(StepCase{"TenMs", 1, {0.01f, 0.01f, 0.01f, 0.01f}, {0, 1, 0, 1}},
                      StepCase{"TwentyMs", 1, {0.02f, 0.02f, 0.02f}, {1, 1, 1}},
                      StepCase{
                          "FiftyMsCarriesTheRest", 1, {0.05f, 0.05f, 0.05f, 0.05f}, {2, 3, 2, 3}},
                      StepCase{"Mixed", 1, {0.01f, 0.05f, 0.02f}, {0, 3, 1}},
                      StepCase{"StallIsCapped", 1, {1.f, 0.01f}, {16, 1}},
                      StepCase{"CarryDoesNotBreakTheCap", 1, {0.019f, 1.f}, {0, 16}},
                      StepCase{"DoubleSpeedIsCapped", 2, {0.25f}, {16}},
                      StepCase{"DoubleSpeed", 2, {0.01f, 0.01f}, {1, 1}},
                      StepCase{"HalfSpeed", 0.5f, {0.02f, 0.02f, 0.02f, 0.02f}, {0, 1, 0, 1}},
                      StepCase{"Paused", 0, {0.02f, 0.05f, 1.f}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

TEST_F(FrameOrderTest, TimeScaleZeroStopsGameTimeButNotFramesOrRealTime) {
  Probe* p = MakeProbe("P");
  std::vector<float> deltas;
  // The lambda refers to a local; TearDown clears the hook before it destroys the engine, so no
  // later callback reaches it.
  Probe::hook = [&](Probe& pr, std::string_view ev) {
    if (ev == "Update") deltas.push_back(pr.GetEngine().clock.deltaTime);
  };
  eng->Frame(0.02f);
  Take();
  deltas.clear();
  const double time = eng->clock.time;

  eng->clock.timeScale = 0;
  Frames(3, 0.02f);
  EXPECT_EQ(Take(), (Lines{"2:P.Update", "2:P.LateUpdate", "3:P.Update", "3:P.LateUpdate",
                           "4:P.Update", "4:P.LateUpdate"}));
  EXPECT_EQ(deltas, (std::vector<float>{0, 0, 0}));
  // Exact equality holds because a scaled delta of zero adds nothing. The unscaled clocks sum four
  // frames of 0.02, so they need a tolerance.
  EXPECT_EQ(eng->clock.time, time);
  EXPECT_NEAR(eng->clock.unscaledTime, 0.08, 1e-6);
  EXPECT_NEAR(eng->clock.realtimeSinceStartup, 0.08, 1e-6);
  EXPECT_EQ(eng->clock.frameCount, 4);

  eng->clock.timeScale = 1;
  eng->Frame(0.02f);
  // A single FixedUpdate shows that the three stopped frames left no backlog of steps.
  EXPECT_EQ(Take(), (Lines{"5:P.FixedUpdate", "5:P.Update", "5:P.LateUpdate"}));
  EXPECT_TRUE(p->IsActiveAndEnabled());
}

TEST_F(FrameOrderTest, APausedAppRunsNoFrameAndComesBackWithoutTheTimeItWasAway) {
  Probe* p = MakeProbe("P");
  std::vector<bool> heard;
  const int id = eng->app.AddListener([&](bool paused) { heard.push_back(paused); });
  eng->Frame(0.02f);
  Take();
  // A copy, so the values stay as they were while the engine's clock moves on.
  const engine::Clock before = eng->clock;

  eng->app.Pause();
  eng->app.Pause();  // one pause, heard once
  // Frame is still called, but returns without counting a frame or moving a clock.
  Frames(3, 0.5f);
  EXPECT_EQ(Take(), Lines{});
  EXPECT_EQ(eng->clock.frameCount, before.frameCount);
  EXPECT_EQ(eng->clock.time, before.time);
  EXPECT_EQ(eng->clock.realtimeSinceStartup, before.realtimeSinceStartup);

  // Away for a minute: the first frame back is one fixed step, the next as measured.
  eng->app.Resume();
  eng->Frame(60.f);
  EXPECT_EQ(Take(), (Lines{"2:P.FixedUpdate", "2:P.Update", "2:P.LateUpdate"}));
  EXPECT_NEAR(eng->clock.time - before.time, eng->clock.fixedDeltaTime, 1e-6);
  EXPECT_NEAR(eng->clock.realtimeSinceStartup - before.realtimeSinceStartup, eng->clock.fixedDeltaTime, 1e-6);
  eng->Frame(0.04f);
  EXPECT_NEAR(eng->clock.time - before.time, eng->clock.fixedDeltaTime + 0.04, 1e-6);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));

  eng->app.Resume();  // running already: nothing to hear
  eng->app.RemoveListener(id);
  eng->app.Pause();
  // One comparison covers two rules: the needless Resume told the listener nothing, and the second
  // Pause did not reach it once removed.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  // Pausing the app does not disable its components.
  EXPECT_TRUE(p->IsActiveAndEnabled());
}

TEST_F(FrameOrderTest, SceneLoadReplacesTheSceneAtFrameEndAndKeptObjectsGoOn) {
  templates.scenes[0] = [](Scene& s) {
    BuildProbe(s, "Home");
    BuildProbe(s, "Keeper");
  };
  templates.scenes[1] = [](Scene& s) {
    GameObject* game = BuildProbe(s, "Game");
    BuildProbe(s, "Hud", &game->GetTransform());
    BuildProbe(s, "Later", nullptr, /*active*/ false);
  };
  Probe::hook = [this](Probe& p, std::string_view ev) {
    const std::string& n = p.GetGameObject().name;
    // Moves Keeper to the persistent scene while scene 0 is still being woken, so its remaining
    // callbacks come from there.
    if (n == "Keeper" && ev == "Awake") eng->scenes.DontDestroyOnLoad(p.GetGameObject());
    if (n == "Home" && ev == "Update" && p.GetEngine().clock.frameCount == 2)
      eng->scenes.LoadScene(1);
  };
  const float dt = 0.001f;  // no fixed steps, to keep the journal short

  LoadNow(0);
  EXPECT_EQ(Take(),
            (Lines{"0:Home.Awake", "0:Keeper.Awake", "0:Home.OnEnable", "0:Keeper.OnEnable"}));
  // A Ref turns false once its object is destroyed, so it can be tested after the load, when a raw
  // pointer would dangle.
  Ref<GameObject> home = eng->scenes.FindByPath("/Home");
  Ref<GameObject> keeper = eng->scenes.FindByPath("/Keeper");
  ASSERT_TRUE(home && keeper);
  EXPECT_EQ(&keeper->GetScene(), &eng->scenes.Persistent());

  eng->Frame(dt);
  Take();
  eng->Frame(dt);  // the load is asked for in Home's Update and done after the frame's work
  // Home still gets its LateUpdate after asking for the load. The old scene is torn down before
  // the new one wakes, and the new objects' Start waits for frame 3.
  EXPECT_EQ(Take(), (Lines{"2:Home.Update", "2:Keeper.Update", "2:Home.LateUpdate",
                           "2:Keeper.LateUpdate", "2:Home.OnDisable", "2:Home.OnDestroy",
                           "2:Game.Awake", "2:Hud.Awake", "2:Game.OnEnable", "2:Hud.OnEnable"}));
  EXPECT_EQ(eng->scenes.ActiveNumber(), 1);
  EXPECT_FALSE(home);
  ASSERT_TRUE(keeper);

  eng->Frame(dt);
  // Keeper has no second Start, and it now runs ahead of the new scene's objects. Later is absent
  // because it was built inactive.
  EXPECT_EQ(Take(), (Lines{"3:Game.Start", "3:Hud.Start", "3:Keeper.Update", "3:Game.Update",
                           "3:Hud.Update", "3:Keeper.LateUpdate", "3:Game.LateUpdate",
                           "3:Hud.LateUpdate"}));
  EXPECT_EQ(eng->scenes.FindByPath("/Keeper"), keeper.Get());
}

TEST_F(FrameOrderTest, FailedSceneLoadKeepsTheCurrentScene) {
  templates.scenes[0] = [](Scene& s) { BuildProbe(s, "Home"); };
  LoadNow(0);
  Ref<GameObject> home = eng->scenes.FindByPath("/Home");
  // No builder is registered for 7, so BuildScene logs an error and returns false.
  eng->scenes.LoadScene(7);
  eng->Frame(0.001f);
  EXPECT_EQ(eng->scenes.ActiveNumber(), 0);
  EXPECT_TRUE(home);
  EXPECT_EQ(errors.size(), 2u);  // the source's and the scene manager's
  eng->Frame(0.001f);
  // The last line is a normal LateUpdate of frame 2: Home keeps running and was neither disabled
  // nor destroyed.
  EXPECT_EQ(journal.back(), "2:Home.LateUpdate");
}

TEST_F(FrameOrderTest, AwakeWaitsForFirstActivationAndOnEnableForEnabling) {
  MakeProbe("X");
  GameObject* y = Make("Y");
  // Deactivated before the probe is added, so adding it does not wake it; Y has no line in the
  // first journal.
  y->SetActive(false);
  y->AddComponent<Probe>();
  GameObject* z = Make("Z");
  z->SetActive(false);
  Probe* pz = z->AddComponent<Probe>();
  pz->SetEnabled(false);
  z->SetActive(true);  // a disabled component wakes with its object but is not enabled
  EXPECT_EQ(Take(), (Lines{"0:X.Awake", "0:X.OnEnable", "0:Z.Awake"}));

  eng->Frame(0.001f);
  y->SetActive(true);
  pz->SetEnabled(true);
  // Switching off and on again repeats OnDisable and OnEnable but not Awake, which runs once.
  y->SetActive(false);
  y->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"1:X.Start", "1:X.Update", "1:X.LateUpdate", "1:Y.Awake", "1:Y.OnEnable",
                           "1:Z.OnEnable", "1:Y.OnDisable", "1:Y.OnEnable"}));

  eng->Frame(0.001f);
  // Y and Z were activated after frame 1 had run, so both start here, ahead of every Update of the
  // frame.
  EXPECT_EQ(Take(), (Lines{"2:Y.Start", "2:Z.Start", "2:X.Update", "2:Y.Update", "2:Z.Update",
                           "2:X.LateUpdate", "2:Y.LateUpdate", "2:Z.LateUpdate"}));
}

}  // namespace
}  // namespace coretest
