// The follow camera: the climb's height bands, following along z only, the
// flight to the stage and the win effect it schedules.

#include <gtest/gtest.h>

#include "game/level/LevelManager.h"
#include "tests/support/GameWorld.h"

using game::CameraFollowPlayer;
using game::LevelManager;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

TEST(CameraBands, ScoreHeightCorrectsByBand) {
  struct Case {
    int money;
    float height;
  };
  // The pairs stand on the two sides of a band edge. The amount taken off is 0 up to 19, 2 from
  // 20, 4 from 50, 10 from 70, 15 from 100, 18 from 115 and 0 again from 140. So the height can
  // drop as money grows: 69 gives 65, but 70 gives 60. Zero and negative money pass through
  // unchanged.
  for (Case c : {Case{19, 19}, {20, 18}, {49, 47}, {50, 46}, {69, 65}, {70, 60}, {99, 89}, {100, 85},
                 {114, 99}, {115, 97}, {139, 121}, {140, 140}, {0, 0}, {-3, -3}})
    EXPECT_EQ(CameraFollowPlayer::ScoreHeight(c.money), c.height) << c.money;
}

class CameraTest : public ::testing::Test {
 protected:
  GameWorld world;
  void Boot(const LevelBuilder& level) { world.BootLevel(level); }
};

TEST_F(CameraTest, FollowsAlongZOnlyDuringTheRun) {
  Boot(LevelBuilder().Rainbow(80));
  engine::Vec3 start = world.Camera().GetTransform().Position();
  // Measured while the holder stands still; the same gap in z must be found after 60 frames of
  // running.
  float offset = start.z - world.HolderZ();
  world.StartRun();
  for (int i = 0; i < 60; ++i) {
    world.Move(540 + 8 * i);
    world.Frames(1);
  }
  // Unless the holder has moved sideways, the unchanged camera x below would prove nothing.
  ASSERT_NE(world.HolderX(), 0);
  engine::Vec3 p = world.Camera().GetTransform().Position();
  EXPECT_FLOAT_EQ(p.x, start.x);
  EXPECT_FLOAT_EQ(p.y, start.y);
  EXPECT_NEAR(p.z, world.HolderZ() + offset, 1e-4f);
}

// Counts ShowWinFx calls the camera schedules, for a run carrying `money`.
struct WinCase {
  int money;
  bool climbs;
  bool winFx;
};

// CameraTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WinEffectTest : public CameraTest, public ::testing::WithParamInterface<WinCase> {};

TEST_P(WinEffectTest, WinEffectIsScheduledOnceWhenTheRunBroughtMoney) {
  const WinCase& c = GetParam();
  Boot(LevelBuilder().Rainbow(50));
  world.StartRun();
  world.RunToEnd();
  // The level has no cones, so the money is set by hand, after the run's end and before the climb
  // turns it into a height.
  world.Stack().totalAmount = c.money;
  // Stage move after 0.2 s, climb 2.2 s later; watch for the scheduled effect.
  int scheduled = 0;
  float climbStartY = 0;
  // The result (5 s after a run without money) resets the camera; stop before it.
  for (int i = 0; i < 60 * 4; ++i) {
    bool climbing = world.Camera().iscamera_score_move;
    world.Frames(1);
    // The flag was read before the frame, so this holds only in the frame where the climb begins
    // and keeps the height it starts from.
    if (!climbing && world.Camera().iscamera_score_move) climbStartY = world.Camera().GetTransform().Position().y;
    if (world.Levels().IsInvoking(&LevelManager::ShowWinFx)) {
      ++scheduled;
      // Cancelling counts a pending call once instead of in each frame it waits, so a second count
      // means the camera scheduled it again.
      world.Levels().CancelInvoke(&LevelManager::ShowWinFx);
    }
  }
  ASSERT_TRUE(world.Camera().iscamera_score_move);
  EXPECT_EQ(world.Camera().score, CameraFollowPlayer::ScoreHeight(c.money));
  // With 1 or 3 the effect comes without a climb; 4 also moves the camera.
  EXPECT_EQ(world.Camera().GetTransform().Position().y != climbStartY, c.climbs) << c.money;
  EXPECT_EQ(scheduled, c.winFx ? 1 : 0) << c.money;
  EXPECT_EQ(world.Camera().showFx, c.winFx);
}

INSTANTIATE_TEST_SUITE_P(Money, WinEffectTest,
                         ::testing::Values(WinCase{0, false, false}, WinCase{-2, false, false},
                                           WinCase{1, false, true}, WinCase{3, false, true},
                                           WinCase{4, true, true}),
                         [](const auto& info) {
                           int m = info.param.money;
                           // Test names may hold only letters, digits and underscores, so -2
                           // becomes minus2.
                           return (m < 0 ? "minus" : "") + std::to_string(std::abs(m));
                         });

TEST_F(CameraTest, FliesToTheStageAfterTheEndPoint) {
  Boot(LevelBuilder().Rainbow(50));
  world.StartRun();
  world.RunToEnd();
  engine::Vec3 p0 = world.Camera().GetTransform().Position();
  world.Seconds(0.25f);
  ASSERT_TRUE(world.Camera().iscamera_stage_move);
  EXPECT_FALSE(world.Camera().camera_follow_hand);
  // The rainbow is placed at z 50, and the camera's target lies 5 short of it.
  EXPECT_EQ(world.Camera().TargetPosition.z, 50 - 5);
  EXPECT_EQ(world.Camera().TargetPosition.y, p0.y - 1);
  world.Seconds(2);
  EXPECT_GT(world.Camera().GetTransform().Position().z, p0.z);
}

}  // namespace
