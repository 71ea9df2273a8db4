// Scale tweens through Engine::Frame: exact ends, punches that come home,
// restarts that do not drift, destroyed targets and a paused clock.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenSystem.h"

namespace engine::test {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    go = engine.scenes.Active().CreateGameObject("Cone");
    go->GetTransform().SetLocalScale(start);
  }
  ~TweenTest() override { engine.scenes.UnloadAll(); }

  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  Transform& T() { return go->GetTransform(); }

  Engine engine;
  TweenSystem tweens{engine};
  GameObject* go = nullptr;
  const Vec3 start{1, 1.5f, 1};
};

TEST_F(TweenTest, IsFoundThroughTheEngine) { EXPECT_EQ(engine.Find<TweenSystem>(), &tweens); }

TEST_F(TweenTest, ScaleToEasesOutAndEndsExactlyAtTheTarget) {
  const Vec3 target{0.2f, 0.2f, 1};
  tweens.ScaleTo(T(), target, 1.f);
  Frames(30);  // half the time: an ease-out is past halfway
  const float half = T().LocalScale().x;
  EXPECT_LT(half, 1 - 0.8f * 0.5f);
  EXPECT_GT(half, 0.2f);
  Frames(31);
  EXPECT_EQ(T().LocalScale(), target);
  EXPECT_FALSE(tweens.IsTweening(T()));
}

TEST_F(TweenTest, PunchSwingsByThePunchAndReturnsToTheStart) {
  const Vec3 punch{0, 0.2f, 0};
  tweens.PunchScale(T(), punch, 2.f);
  float highest = start.y, lowest = start.y;
  for (int i = 0; i < 119; ++i) {
    Frames(1);
    highest = std::max(highest, T().LocalScale().y);
    lowest = std::min(lowest, T().LocalScale().y);
    EXPECT_EQ(T().LocalScale().x, start.x) << "only the punched axis moves";
  }
  EXPECT_GT(highest, start.y + 0.15f);
  EXPECT_LE(highest, start.y + 0.2f + 1e-5f);
  EXPECT_LT(lowest, start.y - 0.1f) << "full elasticity swings back past the start";
  Frames(1);
  EXPECT_EQ(T().LocalScale(), start);
  EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, NoElasticityStaysOnThePunchSide) {
  tweens.PunchScale(T(), {0.3f, 0, 0}, 1.f, 6, 0.f);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    EXPECT_GE(T().LocalScale().x, start.x);
  }
  EXPECT_EQ(T().LocalScale(), start);
}

TEST_F(TweenTest, RepeatedPunchesDoNotDrift) {
  // A cone hit again and again mid-punch: each new punch first puts the scale back.
  for (int i = 0; i < 7; ++i) {
    tweens.PunchScale(T(), {0, 0.2f, 0}, 2.f);
    Frames(7 + i * 3);
  }
  EXPECT_EQ(tweens.Count(), 1u);
  Frames(130);
  EXPECT_EQ(T().LocalScale(), start);
}

TEST_F(TweenTest, ScaleToAfterAPunchStartsFromTheRestoredScale) {
  tweens.PunchScale(T(), {0.5f, 0.5f, 0.5f}, 1.f);
  Frames(5);
  tweens.ScaleTo(T(), {2, 2, 2}, 0.5f);
  EXPECT_EQ(T().LocalScale(), start);
  Frames(31);
  EXPECT_EQ(T().LocalScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, DestroyedTargetStopsItsTween) {
  GameObject* other = engine.scenes.Active().CreateGameObject("Other");
  tweens.ScaleTo(other->GetTransform(), {3, 3, 3}, 1.f);
  tweens.PunchScale(T(), {0, 0.2f, 0}, 1.f);
  Frames(3);
  engine.Destroy(other);  // deleted at the end of this frame
  Frames(3);
  EXPECT_EQ(tweens.Count(), 1u);
  Frames(60);
  EXPECT_EQ(T().LocalScale(), start);
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweens) {
  tweens.ScaleTo(T(), {2, 2, 2}, 1.f);
  Frames(10);
  const Vec3 held = T().LocalScale();
  engine.clock.timeScale = 0;
  Frames(200);
  EXPECT_EQ(T().LocalScale(), held);
  EXPECT_TRUE(tweens.IsTweening(T()));
  engine.clock.timeScale = 1;
  Frames(51);
  EXPECT_EQ(T().LocalScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, DirectScaleWriteWinsOverARunningTween) {
  // A panel closed while its grow tween runs is reset and must stay reset.
  tweens.ScaleTo(T(), {1, 1, 1}, 1.f);
  Frames(20);
  T().SetLocalScale({0.2f, 0.2f, 1});
  Frames(60);
  EXPECT_EQ(T().LocalScale(), (Vec3{0.2f, 0.2f, 1}));
  EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, ZeroDurationScalesAtOnceAndKillCompletes) {
  tweens.ScaleTo(T(), {4, 4, 4}, 0);
  EXPECT_EQ(T().LocalScale(), (Vec3{4, 4, 4}));
  tweens.PunchScale(T(), {1, 1, 1}, 1.f);
  Frames(10);
  tweens.Kill(T(), /*complete*/ true);
  EXPECT_EQ(T().LocalScale(), (Vec3{4, 4, 4}));
  EXPECT_FALSE(tweens.IsTweening(T()));
}

// Punches that run side by side, started together or a frame apart, with
// the same settings or not, each swing exactly as it would alone.
TEST_F(TweenTest, PunchesSideBySideSwingAsEachWouldAlone) {
  struct Punch {
    float duration;
    int vibrato;
    float elasticity;
    int late;  // frames after the others it starts
  };
  std::vector<Punch> punches{{2, 10, 1, 0}, {2, 10, 1, 0}, {1.5f, 10, 1, 0}, {2, 7, 1, 0},
                             {2, 10, 0.5f, 0}, {2, 10, 1, 1}};
  // Enough durations side by side that some share where their swings are kept.
  for (int i = 0; i < 40; ++i) punches.push_back({1 + 0.025f * static_cast<float>(i), 10, 1, 0});
  const Vec3 punch{0, 0.2f, 0};
  constexpr int kFrames = 130;
  auto run = [&](const std::vector<int>& which) {
    std::vector<GameObject*> cones;
    for (size_t i = 0; i < which.size(); ++i) {
      cones.push_back(engine.scenes.Active().CreateGameObject("Cone" + std::to_string(i)));
      cones.back()->GetTransform().SetLocalScale(start);
    }
    std::vector<std::vector<Vec3>> seen(which.size());
    for (int frame = 0; frame < kFrames; ++frame) {
      for (size_t i = 0; i < which.size(); ++i) {
        const Punch& p = punches[which[i]];
        if (frame == p.late) tweens.PunchScale(cones[i]->GetTransform(), punch, p.duration, p.vibrato, p.elasticity);
      }
      Frames(1);
      for (size_t i = 0; i < which.size(); ++i) seen[i].push_back(cones[i]->GetTransform().LocalScale());
    }
    for (GameObject* c : cones) engine.Destroy(c);
    Frames(1);
    return seen;
  };
  std::vector<int> all;
  for (size_t i = 0; i < punches.size(); ++i) all.push_back(static_cast<int>(i));
  const auto together = run(all);
  for (int i : all) {
    const auto alone = run({i});
    for (int frame = 0; frame < kFrames; ++frame)
      ASSERT_EQ(together[i][frame], alone[0][frame]) << "punch " << i << " at frame " << frame;
  }
}

// Many targets finishing at different frames, some restarted or killed on
// the way: each target's own tween keeps running, ends and is killed, however
// the finished ones between them are cleared out.
TEST_F(TweenTest, ManyTweensEndAndRestartEachOnItsOwnTarget) {
  constexpr int kTargets = 300;
  // Each cone's restart has a target of its own.
  auto again = [](int i) { return Vec3(3, 3, 3 + 0.001f * static_cast<float>(i)); };
  std::vector<GameObject*> cones;
  for (int i = 0; i < kTargets; ++i) {
    cones.push_back(engine.scenes.Active().CreateGameObject("Cone" + std::to_string(i)));
    tweens.ScaleTo(cones.back()->GetTransform(), {2, 2, 2}, 0.1f + 0.01f * static_cast<float>(i % 50));
  }
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    // Every third frame a few restart and one is killed where it stands.
    if (frame % 3 == 0) {
      const int i = (frame * 37) % kTargets;
      tweens.ScaleTo(cones[static_cast<size_t>(i)]->GetTransform(), again(i), 5.f);
      tweens.Kill(cones[static_cast<size_t>((i + 1) % kTargets)]->GetTransform(), true);
    }
  }
  for (int i = 0; i < kTargets; ++i) {
    Transform& t = cones[static_cast<size_t>(i)]->GetTransform();
    if (tweens.IsTweening(t)) {
      EXPECT_LT(t.LocalScale().x, 3.f) << "cone " << i << " is still on its way";
      tweens.Kill(t, true);
      EXPECT_EQ(t.LocalScale(), again(i)) << "cone " << i << ": the kill completed another's tween";
    } else {
      EXPECT_TRUE(t.LocalScale() == Vec3(2, 2, 2) || t.LocalScale() == again(i)) << "cone " << i;
    }
  }
  Frames(1);
  for (GameObject* c : cones) EXPECT_FALSE(tweens.IsTweening(c->GetTransform()));
}

}  // namespace
}  // namespace engine::test
