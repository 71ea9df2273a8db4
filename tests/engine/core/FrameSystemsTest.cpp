// The frame's systems: each phase runs the slots Engine::Frame names for it, in
// that order, whatever order the systems joined in; and where, in the running
// game's frame, a UI button's click handler runs.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

using engine::SystemSlot;
using Lines = std::vector<std::string>;

// Journals every hook, so a hook called on a slot whose phase does not name it shows.
class Recorder : public engine::FrameSystem {
 public:
  Recorder(Engine& engine, std::string name) : engine(engine), name(std::move(name)) {}
  void ApplyInput() override { Record("ApplyInput"); }
  void FixedStep(float) override { Record("FixedStep"); }
  void Advance(const engine::Clock&) override { Record("Advance"); }
  void Render() override { Record("Render"); }

 private:
  void Record(const char* hook) {
    journal.push_back(std::to_string(engine.clock.frameCount) + ":" + name + "." + hook);
  }
  Engine& engine;
  std::string name;
};

class FrameSystemsTest : public CoreTest {};

TEST_F(FrameSystemsTest, EachPhaseRunsItsNamedSlotsInTheFramesOrderNotTheOrderTheyJoined) {
  const std::vector<std::pair<SystemSlot, const char*>> slots{
      {SystemSlot::Input, "input"},   {SystemSlot::Notifications, "notifications"},
      {SystemSlot::Http, "http"},     {SystemSlot::Ui, "ui"},
      {SystemSlot::Physics, "physics"}, {SystemSlot::Tweens, "tweens"},
      {SystemSlot::Effects, "effects"}, {SystemSlot::Render, "render"},
  };
  std::map<SystemSlot, std::unique_ptr<Recorder>> systems;
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) {  // joined last to first
    systems[it->first] = std::make_unique<Recorder>(*eng, it->second);
    eng->SetSystem(it->first, *systems[it->first]);
  }
  MakeProbe("P");
  eng->Frame(0.01f);  // P starts; no fixed step yet
  Take();

  eng->Frame(0.01f);  // one fixed step
  EXPECT_EQ(Take(), (Lines{"2:input.ApplyInput", "2:notifications.ApplyInput", "2:http.ApplyInput",
                           "2:ui.ApplyInput", "2:P.FixedUpdate", "2:physics.FixedStep", "2:P.Update",
                           "2:P.LateUpdate", "2:ui.Advance", "2:physics.Advance",
                           "2:tweens.Advance", "2:effects.Advance", "2:render.Render"}));

  // An empty slot is skipped; a system leaves only the slot it holds; a newer
  // system takes the slot over.
  Recorder other(*eng, "other"), tweens2(*eng, "tweens2");
  eng->RemoveSystem(SystemSlot::Notifications, *systems[SystemSlot::Notifications]);
  eng->RemoveSystem(SystemSlot::Physics, *systems[SystemSlot::Physics]);
  eng->RemoveSystem(SystemSlot::Render, other);  // not the one there: render stays
  eng->SetSystem(SystemSlot::Tweens, tweens2);
  eng->Frame(0.01f);  // no fixed step
  EXPECT_EQ(Take(), (Lines{"3:input.ApplyInput", "3:http.ApplyInput", "3:ui.ApplyInput",
                           "3:P.Update", "3:P.LateUpdate", "3:ui.Advance", "3:tweens2.Advance",
                           "3:effects.Advance", "3:render.Render"}));
  EXPECT_EQ(eng->System(SystemSlot::Physics), nullptr);
}

// A button in a canvas of the running game's engine, and a probe beside it.
class ClickTimingTest : public ::testing::Test {
 protected:
  ClickTimingTest() {
    RegisterTestTypes();
    journal.clear();
    Probe::hook = nullptr;
    Engine& e = sim.GetEngine();
    GameObject* canvas = e.scenes.Active().CreateGameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    GameObject* play = e.scenes.Active().CreateGameObject("Play", &canvas->GetTransform());
    play->AddComponent<engine::RectTransform>()->size = {300, 120};
    play->AddComponent<engine::Image>();
    play->AddComponent<engine::Button>()->AddListener([this] {
      // The handler sees the release of its own frame.
      Record(sim.Input().GetMouseButtonUp(0) ? "click (released this frame)" : "click");
    });
    e.scenes.Active().CreateGameObject("P")->AddComponent<Probe>();
    sim.Frames(1);
    journal.clear();
  }
  ~ClickTimingTest() override {
    sim.GetEngine().scenes.UnloadAll();
    journal.clear();
  }

  void Record(const std::string& what) {
    journal.push_back(std::to_string(sim.GetEngine().clock.frameCount) + ":" + what);
  }
  Lines Take() { return std::exchange(journal, {}); }

  static engine::HeadlessConfig Config() {
    engine::HeadlessConfig config;
    config.contentRoots = {SUNDAE_SOURCE_DIR "/content"};
    return config;
  }

  engine::HeadlessRuntime sim{Config()};
  engine::ScriptedInput pointer{sim.Input()};
};

TEST_F(ClickTimingTest, AClickRunsInPhaseOneAfterQueuedNotificationsBeforeFixedUpdateAndUpdate) {
  // A tap between frames: the press in the next frame, the release (and the
  // click) in the one after, before any component's callbacks of that frame
  // and after the work other threads handed over for it.
  pointer.Tap(540, 960);
  sim.Frames(1);
  EXPECT_EQ(Take(), (Lines{"2:P.FixedUpdate", "2:P.Update", "2:P.LateUpdate"}));
  sim.GetRuntime().notifications.Post([this] { Record("notification"); });
  sim.Frames(1);
  EXPECT_EQ(Take(), (Lines{"3:notification", "3:click (released this frame)", "3:P.FixedUpdate",
                           "3:P.Update", "3:P.LateUpdate"}));

  // Held over two frames, then released: one click, at the start of the
  // release's frame.
  pointer.Press(540, 960);
  sim.Frames(2);
  EXPECT_EQ(Take(), (Lines{"4:P.FixedUpdate", "4:P.Update", "4:P.LateUpdate", "5:P.FixedUpdate",
                           "5:P.Update", "5:P.LateUpdate"}));
  pointer.Release();
  sim.Frames(1);
  EXPECT_EQ(Take(), (Lines{"6:click (released this frame)", "6:P.FixedUpdate", "6:P.Update",
                           "6:P.LateUpdate"}));
}

}  // namespace
}  // namespace coretest
