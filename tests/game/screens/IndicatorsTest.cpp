// The spinners and the frame counter: turning by scaled time (still while
// paused), and the counter's periods of real time.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/screens/FPSUICounter.h"
#include "game/screens/LoadingCircle.h"
#include "game/screens/LoadingRotate.h"
#include "tests/support/GameWorld.h"

using testing_support::GameWorld;

namespace {

class IndicatorsTest : public ::testing::Test {
 protected:
  GameWorld world;
  void SetUp() override { world.Boot({}, false); }
  engine::Engine& E() { return world.Engine(); }
  engine::GameObject* Make(const std::string& name) {
    engine::GameObject* go = E().scenes.Active().CreateGameObject(name);
    go->AddComponent<engine::RectTransform>();
    return go;
  }
  /// The z angle in degrees, anticlockwise positive, in (-180, 180].
  static float Angle(engine::GameObject* go) {
    const float z = go->GetTransform().LocalEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
  void Frame(float dt) { E().Frame(dt); }
};

TEST_F(IndicatorsTest, SpinnersTurnClockwiseByScaledTimeAndStandStillWhilePaused) {
  struct Case {
    float speed, expectedAfterQuarterSecond;
  } cases[] = {{200, -50}, {0, 0}, {-120, 30}};
  std::vector<std::pair<engine::GameObject*, float>> circles;
  for (const Case& c : cases) {
    engine::GameObject* go = Make("Circle");
    go->AddComponent<game::LoadingCircle>()->rotateSpeed = c.speed;
    circles.emplace_back(go, c.expectedAfterQuarterSecond);
  }
  engine::GameObject* rotor = Make("Rotate");
  rotor->AddComponent<game::LoadingRotate>();

  Frame(0.125f);  // Start (the rotator turns once there too) and the first Update
  Frame(0.125f);
  for (auto& [go, expected] : circles) EXPECT_NEAR(Angle(go), expected, 0.01f);
  // Once at first activation and once a frame: three turns of 0.125 s.
  EXPECT_NEAR(Angle(rotor), -67.5f, 0.01f);

  E().clock.timeScale = 0;
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  for (auto& [go, expected] : circles) EXPECT_NEAR(Angle(go), expected, 0.01f) << "paused";
  EXPECT_NEAR(Angle(rotor), -67.5f, 0.01f);
}

TEST_F(IndicatorsTest, FrameCounterDividesEachPeriodsCountByThePeriod) {
  engine::GameObject* go = Make("Fps");
  go->AddComponent<engine::Text>()->text = "scene text";
  auto* fps = go->AddComponent<game::FPSUICounter>();
  const std::string& shown = go->GetComponent<engine::Text>()->text;

  // Frames of 1/62 s: the period from the first frame's Start closes on the
  // 31st later frame, which it counts (31 in 0.5 s shows 62).
  Frame(1.f / 62);
  const double start = E().clock.realtimeSinceStartup;
  int frames = 0;
  while (shown == "scene text" && frames < 100) {
    Frame(1.f / 62);
    ++frames;
  }
  EXPECT_GT(E().clock.realtimeSinceStartup - start, 0.5);
  EXPECT_EQ(fps->currentFps, 2 * (frames + 1)) << "the Start frame's own Update counts too";
  EXPECT_EQ(shown, std::to_string(fps->currentFps) + " FPS");
  EXPECT_EQ(fps->fpsAccumulator, 0);

  // Paused game, real time goes on: the counter keeps measuring.
  E().clock.timeScale = 0;
  const float next = fps->fpsNextPeriod;
  for (int i = 0; i < 40; ++i) Frame(1.f / 60);
  EXPECT_FLOAT_EQ(fps->fpsNextPeriod, next + 0.5f) << "periods advance from their own end";

  // A stall of 2 s: one period closes per frame, each holding one frame.
  Frame(2.f);
  for (int i = 0; i < 3; ++i) {
    Frame(1.f / 60);
    EXPECT_EQ(shown, "2 FPS");
  }
}

}  // namespace
