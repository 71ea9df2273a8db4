// What the boosters do to the stack: the shield's flickering outlines on every
// stacked cone, and the magnet pulling loose cones ahead of the holder.

#include <gtest/gtest.h>

#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/Outline.h"
#include "tests/support/GameWorld.h"

using engine::Color;
using engine::GameObject;
using engine::Outline;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

const Color kYellow{1, 0.92f, 0.016f, 1};

class ShieldOutlineTest : public ::testing::Test {
 protected:
  GameWorld world;
  game::StackController& Stack() { return world.Stack(); }
  std::vector<Outline*> Outlines() {
    std::vector<Outline*> out;
    for (auto& ref : Stack().stackList) out.push_back(ref->GetComponent<Outline>());
    return out;
  }
  void UseShield() { ASSERT_TRUE(world.Click("/Canvas/Boosters/ShieldButton")); }
  /// Runs frames while holding the outline colour (no change is due) until `done`.
  template <class Pred>
  void HoldColourUntil(Pred done) {
    for (int i = 0; i < 600 && !done(); ++i) {
      Stack().timeSinceChanged = 0;
      world.Frames(1);
    }
    ASSERT_TRUE(done());
  }
};

TEST_F(ShieldOutlineTest, OutlinesFollowTheShieldFromStartToEnd) {
  // One cone at the start, one that joins during the shield, a cream machine
  // between them that decorates the first during the shield.
  world.BootLevel(LevelBuilder().Cone(0, 1).Piece("CreamMachine", 0, 6).Cone(0, 12).Rainbow(200));
  world.StartRun();
  HoldColourUntil([&] { return Stack().count == 1; });
  UseShield();
  std::vector<Outline*> first = Outlines();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0], nullptr);
  EXPECT_EQ(first[0]->mode, Outline::Mode::OutlineVisible);
  EXPECT_EQ(first[0]->color, kYellow);
  EXPECT_FLOAT_EQ(first[0]->width, 5);

  // The cream added during the shield is outlined with its cone.
  GameObject* cone = Stack().stackList[0].Get();
  HoldColourUntil([&] { return cone->GetTransform().ChildCount() == 1; });
  auto cream = cone->GetTransform().GetChild(0)->GetGameObject().GetComponentsInChildren<engine::MeshRenderer>();
  ASSERT_FALSE(cream.empty());
  EXPECT_EQ(cream[0]->outline.Get(), first[0]);

  // A cone that joins gets a yellow outline at once.
  first[0]->color = {0, 0, 1, 1};
  HoldColourUntil([&] { return Stack().count == 2; });
  std::vector<Outline*> both = Outlines();
  ASSERT_NE(both[1], nullptr);
  EXPECT_EQ(both[1]->color, kYellow);

  // At the first frame 0.2 s after the last change, one new colour for all.
  const double changedAt = world.Engine().clock.time - Stack().timeSinceChanged;
  double seen = changedAt;
  while (both[1]->color == kYellow) {
    ASSERT_LT(seen - changedAt, 0.3);
    EXPECT_EQ(both[0]->color, (Color{0, 0, 1, 1}));
    world.Frames(1);
    seen = world.Engine().clock.time;
  }
  EXPECT_GE(seen - changedAt, 0.2 - 1e-6);
  EXPECT_LT(seen - changedAt, 0.2 + 1.0 / 60 + 1e-6);
  EXPECT_EQ(both[0]->color, both[1]->color);
  EXPECT_FLOAT_EQ(both[0]->color.a, 1);

  // After the shield no stacked cone keeps an outline; a later shield attaches new ones.
  world.Seconds(4);
  ASSERT_FALSE(world.Boosters().isShield);
  for (Outline* o : Outlines()) EXPECT_EQ(o, nullptr);
  world.Seconds(0.5f);
  UseShield();
  for (Outline* o : Outlines()) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->color, kYellow);
  }
}

TEST_F(ShieldOutlineTest, AShieldedStackPassesAnObstacleUnharmed) {
  world.BootLevel(LevelBuilder().Cones(3, 0, 1, 0.8f).Piece("Obstacle", 0, 15).Rainbow(200));
  world.StartRun();
  while (world.HolderZ() < 8) world.Frames(1);
  ASSERT_EQ(Stack().count, 3);
  UseShield();
  while (world.HolderZ() < 20) world.Frames(1);
  EXPECT_EQ(Stack().count, 3);
  EXPECT_EQ(Stack().totalAmount, 3);
}

// A loose cone placed relative to the standing holder (z = -5), pulled or not
// by a magnet switched on without a run, so the holder itself stays put.
struct PullCase {
  const char* name;
  float x, ahead;
  bool pulled;
};
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class MagnetPullTest : public ::testing::TestWithParam<PullCase> {
 protected:
  GameWorld world;
};

TEST_P(MagnetPullTest, PullsLooseConesWithinReachAhead) {
  const PullCase& c = GetParam();
  world.BootLevel(LevelBuilder().Cone(c.x, -5 + c.ahead).Rainbow(200));
  GameObject* cone = world.Engine().scenes.FindWithTag("cone");
  ASSERT_NE(cone, nullptr);
  const engine::Vec3 start = cone->GetTransform().Position();
  world.Boosters().isMagnet = true;
  world.Frames(6);
  const engine::Vec3 now = cone->GetTransform().Position();
  const engine::Vec3 target{0, start.y, -5};
  if (c.pulled) {
    // Straight toward the holder's line at 5 units a second, keeping its height.
    EXPECT_NEAR((start - target).Length() - (now - target).Length(), 5 * 6 / 60.f, 1e-3f);
    EXPECT_FLOAT_EQ(now.y, start.y);
  } else {
    EXPECT_EQ(now, start);
  }
}

INSTANTIATE_TEST_SUITE_P(Magnet, MagnetPullTest,
                         ::testing::Values(PullCase{"SixAheadTwoAside", 2, 6, true},
                                           PullCase{"EightAhead", 0, 8, false},
                                           PullCase{"Behind", 1, -3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MagnetTest, PullsAKnockedOffConeBackToTheStack) {
  GameWorld world;
  world.BootLevel(LevelBuilder().Cones(2, 0, 1).Rainbow(200));
  game::StackController& stack = world.Stack();
  world.StartRun();
  while (stack.count < 2 && world.HolderZ() < 5) world.Frames(1);
  ASSERT_EQ(stack.count, 2);
  stack.moveGlass = false;  // the holder stands still from here
  stack.RemoveCones(*stack.stackList[0].Get(), "obstacle");
  ASSERT_EQ(stack.count, 0);
  // The holder steps back, so the knocked-off cones lie ahead, out of its reach.
  engine::Vec3 p = stack.GetTransform().Position();
  stack.GetTransform().SetPosition({p.x, p.y, p.z - 3});
  world.Frames(60);
  EXPECT_EQ(stack.count, 0) << "without a magnet they stay where they fell";
  world.Boosters().isMagnet = true;
  world.Frames(90);
  EXPECT_EQ(stack.count, 2);
}

}  // namespace
