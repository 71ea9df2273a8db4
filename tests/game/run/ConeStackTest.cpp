// The cone stack: pickups, placement, value, losses and the money they carry.

#include <gtest/gtest.h>

#include "engine/device/HeadlessDevice.h"
#include "game/run/CollisionDetection.h"
#include "tests/support/GameWorld.h"

using game::CollisionDetection;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

class ConeStackTest : public ::testing::Test {
 protected:
  GameWorld world;
  void Boot(const LevelBuilder& level) { world.BootLevel(level); }
  /// Runs until `n` cones are stacked (or the run ends).
  void RunUntilStacked(int n) {
    // Gives up after 1200 frames or once the holder stops, without failing, so callers check the
    // count themselves.
    for (int i = 0; i < 60 * 20 && world.Stack().count < n && world.Stack().moveGlass; ++i) world.Frames(1);
  }
};

TEST_F(ConeStackTest, ConesJoinInLineOneEvery062) {
  // The cones lie off the centre line and further apart than 0.62, so both checks below need the
  // stack to have moved them.
  Boot(LevelBuilder().Cones(4, 0.3f, 4, 1.3f).Rainbow(70));
  world.StartRun();
  RunUntilStacked(4);
  auto& stack = world.Stack();
  ASSERT_EQ(stack.count, 4);
  ASSERT_EQ(stack.stackList.size(), 4u);
  engine::Vec3 base = stack.coneStack->GetTransform().Position();
  for (int n = 0; n < 4; ++n) {
    engine::GameObject* cone = stack.stackList[n].Get();
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->GetTransform().Parent(), &stack.coneStack->GetTransform());
    engine::Vec3 p = cone->GetTransform().Position();
    EXPECT_NEAR(p.x, base.x, 1e-4f) << n;
    // Spacing counts from the stack's own position: cone 0 sits right on it and cone 3 is 1.86
    // ahead.
    EXPECT_NEAR(p.z - base.z, 0.62f * n, 1e-4f) << n;
  }
  EXPECT_EQ(stack.totalAmount, 4);
  EXPECT_EQ(stack.stackMoneyText->text, "4 $");
}

TEST_F(ConeStackTest, TwoConesTouchedInOneFrameJoinOneAtATime) {
  // Side by side at the same depth: both touch the holder in the same step.
  Boot(LevelBuilder().Cone(-0.15f, 3).Cone(0.15f, 3).Rainbow(70));
  world.StartRun();
  // Stops at the first frame that stacks anything, so the count below is what a single frame took
  // in; 2 would mean both joined together.
  for (int i = 0; i < 600 && world.Stack().count == 0; ++i) world.Frames(1);
  EXPECT_EQ(world.Stack().count, 1);
  EXPECT_TRUE(world.Stack().isStack);
}

TEST_F(ConeStackTest, PickupVibratesOnlyWhenVibrationIsOn) {
  for (int vibration : {1, 0}) {
    // A world of its own for each setting, so that the second pass starts from a fresh boot and
    // not from a stack that already has a cone.
    GameWorld w;
    w.Level(1, LevelBuilder().Cone(0, 3).Rainbow(70));
    w.BootFresh();
    w.Prefs().SetInt("vibration", vibration);
    w.Frames(80);
    // Taking the events empties the device's list, so a vibration found later comes from the run.
    w.sim->Device().TakeEvents();
    w.StartRun();
    for (int i = 0; i < 600 && w.Stack().count == 0; ++i) w.Frames(1);
    ASSERT_EQ(w.Stack().count, 1);
    auto events = w.sim->Device().TakeEvents();
    bool vibrated = std::any_of(events.begin(), events.end(), [](auto& e) { return e.kind == "vibrate" && e.value == 25; });
    EXPECT_EQ(vibrated, vibration == 1);
  }
}

TEST_F(ConeStackTest, ValueCountsEverythingAttachedUnderTheCone) {
  Boot(LevelBuilder().Rainbow(70));
  engine::Engine& e = world.Engine();
  engine::GameObject* cone = e.Instantiate({"ConeLoose"});
  engine::GameObject* cream = e.Instantiate({"CreamHat"}, &cone->GetTransform());
  e.Instantiate({"Cherry"}, &cream->GetTransform());
  // The cherry hangs under the cream and not directly under the cone, so the count has to go down
  // through the levels: cream and cherry make 2, and the cone itself is the 1 added.
  EXPECT_EQ(CollisionDetection::getChildren(*cone) + 1, 3);
}

class LossTest : public ConeStackTest {
 protected:
  void StackFive() {
    // Plain cones are worth 1 apiece, so count and totalAmount both start at 5 in the loss tests.
    Boot(LevelBuilder().Cones(5, 0, 4, 1.3f).Rainbow(80));
    world.StartRun();
    RunUntilStacked(5);
    ASSERT_EQ(world.Stack().count, 5);
  }
};

TEST_F(LossTest, ObstacleOnTheThirdConeScattersItAndTheOnesInFront) {
  StackFive();
  auto& stack = world.Stack();
  std::vector<engine::Vec3> before;
  for (auto& c : stack.stackList) before.push_back(c->GetTransform().Position());
  // Positions and pointers are taken first, because RemoveCones moves the lost cones and drops
  // them from stackList.
  std::vector<engine::GameObject*> lost{stack.stackList[2].Get(), stack.stackList[3].Get(), stack.stackList[4].Get()};
  stack.RemoveCones(*lost[0], "obstacle");
  EXPECT_EQ(stack.count, 2);
  EXPECT_EQ(stack.totalAmount, 2);
  EXPECT_EQ(stack.stackMoneyText->text, "2 $");
  // The push starts at 0.5 for the cone that was hit and grows by 0.3 for each one in front of it,
  // which keeps the lost cones from landing on one another in z.
  const float push[] = {0.5f, 0.8f, 1.1f};
  for (int i = 0; i < 3; ++i) {
    engine::Transform& t = lost[i]->GetTransform();
    EXPECT_EQ(t.Parent(), &stack.emptyStack->GetTransform());
    engine::Vec3 p = t.Position();
    // The hit cone had index 2 in the stack, so lost cone i is compared with position 2 + i.
    EXPECT_NEAR(p.z - before[2 + i].z, push[i], 1e-4f) << i;
    EXPECT_LE(std::fabs(p.x - before[2 + i].x), 0.3f + 1e-4f) << i;
  }
}

TEST_F(LossTest, PathCutPushesEveryLostConeForwardWithoutScatter) {
  StackFive();
  auto& stack = world.Stack();
  std::vector<engine::GameObject*> lost{stack.stackList[1].Get(), stack.stackList[2].Get(), stack.stackList[3].Get(),
                                        stack.stackList[4].Get()};
  std::vector<engine::Vec3> before;
  for (auto* c : lost) before.push_back(c->GetTransform().Position());
  // The reason string picks the way cones are thrown: here the push is 0.5 for each lost cone and
  // x stays as it was, while "obstacle" spreads them.
  stack.RemoveCones(*lost[0], "path_cut");
  EXPECT_EQ(stack.count, 1);
  EXPECT_EQ(stack.totalAmount, 1);
  for (size_t i = 0; i < lost.size(); ++i) {
    engine::Vec3 p = lost[i]->GetTransform().Position();
    EXPECT_NEAR(p.z - before[i].z, 0.5f, 1e-4f);
    EXPECT_NEAR(p.x, before[i].x, 1e-4f);
  }
}

TEST_F(LossTest, LosingOnlyTheFrontConeKeepsTheCallersDeduction) {
  StackFive();
  auto& stack = world.Stack();
  // For the front cone the caller takes off the value, and RemoveCones must not take it again: 5 -
  // 1 stays 4, not 3. In the tests above, where cones further back are hit, RemoveCones lowers the
  // total by itself.
  stack.DeductMoney(1);
  stack.RemoveCones(*stack.stackList[4].Get(), "obstacle");
  EXPECT_EQ(stack.count, 4);
  EXPECT_EQ(stack.totalAmount, 4);
}

TEST_F(LossTest, HittingTheFirstConeTakesThemAll) {
  StackFive();
  auto& stack = world.Stack();
  stack.RemoveCones(*stack.stackList[0].Get(), "obstacle");
  EXPECT_EQ(stack.count, 0);
  EXPECT_EQ(stack.totalAmount, 0);
  // The list has to shrink along with count, or it would still hold cones that are no longer
  // stacked.
  EXPECT_TRUE(stack.stackList.empty());
}

}  // namespace
