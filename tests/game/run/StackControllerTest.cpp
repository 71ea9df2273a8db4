// The run on the track: start, forward motion, steering, finish stretch, end
// point, result delay and the best run, driven through the game scene.

#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"
#include "engine/render/components/TrailRenderer.h"
#include "tests/support/GameWorld.h"

using game::StackController;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

// Each offset is checked at the smallest and largest count that give it, so a bound moved by one
// cone fails a case: 5 cones give -6 and 6 give -8, 23 give -17 and 24 give -18. The count of 40
// checks that -18 still holds well past the last step.
TEST(RunRules, EndPointLiesCloserForTallerStacks) {
  struct Case {
    int count;
    float offset;
  };
  // Naming Case in the first element gives the list its type; the bare pairs after it convert to
  // it.
  for (Case c : {Case{0, -6}, {5, -6}, {6, -8}, {8, -8}, {9, -11}, {12, -11}, {13, -14}, {16, -14},
                 {17, -16}, {20, -16}, {21, -17}, {23, -17}, {24, -18}, {40, -18}})
    EXPECT_EQ(StackController::EndPointOffset(c.count), c.offset) << c.count << " cones";
}

// Counts down through the delays at their edges: 50 and up wait 12 s, 6 to 49 wait 10 s, 1 to 5
// wait 8 s, and exactly 0 waits 5 s. A negative amount waits no time at all, so zero and below
// zero must stay separate cases.
TEST(RunRules, ResultDelayGrowsWithMoney) {
  struct Case {
    int amount;
    float delay;
  };
  for (Case c : {Case{50, 12}, {200, 12}, {49, 10}, {6, 10}, {5, 8}, {1, 8}, {0, 5}, {-1, 0}, {-30, 0}})
    EXPECT_EQ(StackController::ResultDelay(c.amount), c.delay) << c.amount;
}

class RunTest : public ::testing::Test {
 protected:
  GameWorld world;
  void Boot(const LevelBuilder& level) { world.BootLevel(level); }
};

TEST_F(RunTest, StopsAtTheEndPointOfItsStackSize) {
  // Six cones in a row: the run stops eight before the rainbow platform.
  Boot(LevelBuilder().Cones(6, 0, 5, 1.2f).Rainbow(60));
  world.StartRun();
  world.RunToEnd();
  ASSERT_EQ(world.Stack().count, 6);
  EXPECT_FALSE(world.Stack().moveGlass);
  EXPECT_FALSE(world.Stack().flag);
  EXPECT_GE(world.HolderZ(), 60 - 8);
  // The finish stretch covers 8 * 0.02 = 0.16 in one fixed step, so the margin of 0.2 allows the
  // holder to pass the end point by one step but not by two.
  EXPECT_LT(world.HolderZ(), 60 - 8 + 0.2f);
  EXPECT_FLOAT_EQ(world.Stack().endPoint, 60 - 8);
  EXPECT_FLOAT_EQ(world.HolderX(), 0);
  auto* body = world.Stack().GetGameObject().GetComponent<engine::Rigidbody>();
  EXPECT_TRUE(body->isKinematic);
  // The level moves on from 1 because the run ended with cones; a run that ends with none stays on
  // its level.
  EXPECT_EQ(world.Levels().level_no, 2);
}

TEST_F(RunTest, FinishStretchSlowsCentresAndIgnoresSteering) {
  Boot(LevelBuilder().Cone(0, 5).Rainbow(60));
  world.StartRun();
  // Into the finish stretch (z > 30), then drag hard.
  while (world.HolderZ() < 31) world.Frames(1);
  const float z0 = world.HolderZ();
  // Frames and fixed steps do not match one to one: five frames of 1/60 s last about 0.083 s, or
  // about four steps of 0.02 s. The expected distance is therefore built from the steps that
  // really ran.
  const long steps0 = world.Engine().clock.fixedStepCount;
  world.Move(1000);
  world.Frames(5);
  const long steps = world.Engine().clock.fixedStepCount - steps0;
  EXPECT_TRUE(world.Stack().isFinishPoint);
  EXPECT_FLOAT_EQ(world.Stack().movementSpeed, 8);
  EXPECT_FLOAT_EQ(world.HolderX(), 0);
  EXPECT_NEAR(world.HolderZ() - z0, 8 * 0.02f * static_cast<float>(steps), 1e-3f);
}

TEST_F(RunTest, SteeringClampsTheHolderButNotTheAccumulatedValue) {
  Boot(LevelBuilder().Rainbow(80));
  world.Press(100, 600);
  world.Frames(1);
  // The drag ends at 100 + 45 * 20 = 1000, which is why the later move to 1000 - 30 counts as a
  // step back of 30. Small moves with a frame after each let the value build up as a finger would
  // do it.
  for (int i = 0; i < 20; ++i) {
    world.Move(100 + 45 * (i + 1));
    world.Frames(1);
  }
  // touchPosX is the accumulated value and has no limit here, while the holder's own x stops at
  // 1.55.
  const float far = world.Stack().touchPosX;
  ASSERT_GT(far, 1.55f);
  EXPECT_FLOAT_EQ(world.HolderX(), 1.55f);
  // Back by less than the excess: the holder stays at the edge.
  world.Move(1000 - 30);
  world.Frames(2);
  EXPECT_GT(world.Stack().touchPosX, 1.55f);
  EXPECT_FLOAT_EQ(world.HolderX(), 1.55f);
  // Further back: it leaves the edge only once the accumulated value is inside.
  for (int i = 0; i < 40 && world.Stack().touchPosX >= 1.55f; ++i) {
    world.Move(900 - 20 * i);
    world.Frames(1);
  }
  // Shows that the loop ended because the value came back inside, not because its 40 rounds ran
  // out.
  EXPECT_LT(world.Stack().touchPosX, 1.55f);
  EXPECT_FLOAT_EQ(world.HolderX(), world.Stack().touchPosX);
}

struct PressCase {
  const char* name;
  float y;
  bool popup;
  bool startPastZero;
  bool expectStart;
};

class StartPressTest : public RunTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(StartPressTest, OnlyAcceptedPressesStartTheRun) {
  const PressCase& c = GetParam();
  Boot(LevelBuilder().Rainbow(60));
  if (c.popup) world.Ui().isPopup = true;
  // Placing the stack at z 0 is enough to have the press refused; the other cases leave it where
  // the level put it.
  if (c.startPastZero) world.Stack().GetTransform().SetPosition({0, 0, 0});
  world.Press(540, c.y);
  world.Frames(2);
  EXPECT_EQ(world.Stack().moveGlass, c.expectStart) << c.name;
  // The trail must agree with the run in both directions: on after an accepted press and still off
  // after a refused one.
  auto* trail = world.Engine().scenes.FindWithTag("trail")->GetComponent<engine::TrailRenderer>();
  EXPECT_EQ(trail->Enabled(), c.expectStart) << c.name;
}

// On a screen 1920 high the limit is 1920 / 1.15, about 1669.6, so the two middle presses land one
// pixel below and one pixel above it. The last two cases repeat the accepted height of 600, which
// leaves the popup or the position as the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Presses, StartPressTest,
    ::testing::Values(PressCase{"lower screen", 600, false, false, true},
                      PressCase{"just below the top 13 %", 1920 / 1.15f - 1, false, false, true},
                      PressCase{"top 13 %", 1920 / 1.15f + 1, false, false, false},
                      PressCase{"popup open", 600, true, false, false},
                      PressCase{"holder at z 0", 600, false, true, false}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may hold only letters, digits and underscores, so "top 13 %" becomes
      // "top_13__". The cast is needed because isalnum is undefined for a negative char.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(RunTest, PressOverAButtonDoesNotStart) {
  Boot(LevelBuilder().Rainbow(60));
  // The shop button sits at the bottom left of the canvas.
  engine::GameObject* shop = world.Find("/Canvas/Boosters/ShopButton");
  ASSERT_NE(shop, nullptr);
  engine::Vec3 p = shop->GetTransform().Position();
  world.Press(p.x, p.y);
  world.Frames(2);
  EXPECT_FALSE(world.Stack().moveGlass);
}

TEST_F(RunTest, HighScoreIsWrittenOnceAndOnlyWhenBeaten) {
  struct Case {
    int stored;
    int cones;
    int expectStored;
  };
  // Three cones are worth 3, which beats 0 and 2 but neither 3 nor 5: an equal score is not a new
  // best.
  for (Case c : {Case{0, 3, 3}, Case{3, 3, 3}, Case{5, 3, 5}, Case{2, 3, 3}}) {
    GameWorld w;
    w.Level(1, LevelBuilder().Cones(c.cones, 0, 5, 1.2f).Rainbow(60));
    w.Boot({}, false);
    // The stored score goes in after the boot and before the game scene loads, so the scene starts
    // with it in place.
    w.Prefs().SetInt("High_Score", c.stored);
    w.Prefs().SetInt("vibration", 1);
    w.sim->GetRuntime().LoadScene(1);
    w.Frames(80);
    w.StartRun();
    while (w.HolderZ() < 35) w.Frames(1);
    ASSERT_EQ(w.Stack().totalAmount, c.cones);
    // Once this run has set a new best, more money on the stretch is not written again.
    if (w.Stack().isHighScore) w.Stack().AddMoney(10);
    // With the 10 added, a new best ends the run holding 13, yet the stored score must still be 3.
    w.RunToEnd();
    EXPECT_EQ(w.Prefs().GetInt("High_Score"), c.expectStored) << "stored " << c.stored;
    EXPECT_EQ(w.Stack().isHighScore, c.expectStored > c.stored) << "stored " << c.stored;
  }
}

TEST_F(RunTest, RunWithoutConesDoesNotAdvanceTheLevelButStillShowsTheResult) {
  Boot(LevelBuilder().Rainbow(50));
  world.StartRun();
  world.RunToEnd();
  EXPECT_EQ(world.Stack().count, 0);
  EXPECT_EQ(world.Levels().level_no, 1);
  EXPECT_EQ(world.Prefs().GetInt("level_no"), 1);
  // No money: the result opens 5 s after the end point.
  world.Seconds(4.9f);
  // The two waits bracket the delay: still closed at 4.9 s, open at 5.1 s.
  EXPECT_FALSE(world.Ui().isPopup);
  world.Seconds(0.2f);
  EXPECT_TRUE(world.Ui().isPopup);
  EXPECT_TRUE(world.Ui().claimPanel->ActiveSelf());
}

}  // namespace
