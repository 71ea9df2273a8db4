// Track contacts: machines and gates decorate, obstacles and path cuts knock
// cones off, driven by the stack running through small levels.

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/run/CollisionDetection.h"
#include "tests/support/GameWorld.h"

using game::CollisionDetection;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

class TrackTest : public ::testing::Test {
 protected:
  GameWorld world;
  void Boot(const LevelBuilder& level) { world.BootLevel(level); }
  // Gives up without a failure after 60 * 30 frames (30 s), or as soon as the run stops, so the
  // holder may still be short of z on return. Tests have to check the state they need afterwards.
  void RunTo(float z) {
    for (int i = 0; i < 60 * 30 && world.HolderZ() < z && world.Stack().moveGlass; ++i) world.Frames(1);
  }
  // Index 0 is the cone nearest the holder and the last entry is the front one, which meets a
  // piece first. An empty stack gives null, so callers check before they use it.
  engine::GameObject* FirstCone() { return world.Stack().stackList.empty() ? nullptr : world.Stack().stackList[0].Get(); }
  static std::vector<std::string> ChildNames(engine::GameObject& go) {
    std::vector<std::string> names;
    for (auto* c : go.GetTransform().Children()) names.push_back(c->GetGameObject().name);
    return names;
  }
};

// The offset is the decoration's settled position measured from the cream, not from the cone.
struct StationCase {
  const char* piece;
  const char* decoration;
  engine::Vec3 offset;
};

class StationTest : public TrackTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(StationTest, CreamedConeGetsItsDecorationAndOneMoney) {
  const StationCase& c = GetParam();
  // Stations 2.5 s apart, so each placement happens after the last stretch of the cone has settled.
  Boot(LevelBuilder().Cone(0, 3).Piece("CreamMachine", 0, 28).Piece(c.piece, 0, 53).Rainbow(100));
  world.StartRun();
  RunTo(31);
  engine::GameObject* cone = FirstCone();
  ASSERT_NE(cone, nullptr);
  ASSERT_EQ(cone->GetTransform().ChildCount(), 1);
  engine::GameObject& cream = cone->GetTransform().GetChild(0)->GetGameObject();
  EXPECT_EQ(cream.Tag(), "cream");
  // One for the cone and one for the cream; the station later brings it to 3.
  EXPECT_EQ(world.Stack().totalAmount, 2);
  RunTo(52);  // the cone's stretch after the cream is over
  EXPECT_NEAR(cream.GetTransform().Position().y - cone->GetTransform().Position().y, 0.97f, 1e-4f);
  RunTo(56);
  // The decoration hangs on the cream, so it is looked for one level below the cone's own child.
  ASSERT_EQ(cream.GetTransform().ChildCount(), 1) << c.piece;
  engine::Transform& deco = *cream.GetTransform().GetChild(0);
  EXPECT_EQ(deco.GetGameObject().name, c.decoration);
  // The decoration needs time to reach its place; its offset is compared only after that.
  world.Seconds(2.1f);
  engine::Vec3 d = deco.Position() - cream.GetTransform().Position();
  EXPECT_NEAR(d.x, c.offset.x, 1e-3f);
  EXPECT_NEAR(d.y, c.offset.y, 1e-3f);
  EXPECT_NEAR(d.z, c.offset.z, 1e-3f);
  EXPECT_EQ(world.Stack().totalAmount, 3) << c.piece;
}

// The same stations as above, but with no cream machine before them: the cone keeps its single
// money and gains no child, because these pieces react to the cream and not to the cone.
TEST_P(StationTest, BareConeGetsNothing) {
  const StationCase& c = GetParam();
  Boot(LevelBuilder().Cone(0, 3).Piece(c.piece, 0, 12).Rainbow(70));
  world.StartRun();
  RunTo(16);
  engine::GameObject* cone = FirstCone();
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->GetTransform().ChildCount(), 0) << c.piece;
  EXPECT_EQ(world.Stack().totalAmount, 1) << c.piece;
}

INSTANTIATE_TEST_SUITE_P(Toppings, StationTest,
                         ::testing::Values(StationCase{"CherryMachine", "Cherry", {0, 0.25f, 0}},
                                           StationCase{"StrawberryMachine", "Strawberry", {0, 0.3f, 0}},
                                           StationCase{"SprinklesMachine", "Sprinkles", {0, 0, 0}},
                                           StationCase{"StrawGate", "Straw", {0.17f, 0.3f, 0}},
                                           StationCase{"BiscuitGate", "Biscuit", {0.2f, 0.2f, 0}},
                                           StationCase{"LidMachine", "Lid", {0, 0.1f, 0}}),
                         [](const auto& info) { return std::string(info.param.piece); });

TEST_F(TrackTest, TwoCreamMachinesGiveTwoCreams) {
  Boot(LevelBuilder().Cone(0, 3).Piece("CreamMachine", 0, 10).Piece("CreamMachine", 0, 16).Rainbow(70));
  world.StartRun();
  RunTo(20);
  ASSERT_NE(FirstCone(), nullptr);
  // Both creams are children of the cone itself; the second is not placed under the first. The
  // money is 1 for the cone and 1 for each cream.
  EXPECT_EQ(ChildNames(*FirstCone()), (std::vector<std::string>{"CreamHat", "CreamHat"}));
  EXPECT_EQ(world.Stack().totalAmount, 3);
}

TEST_F(TrackTest, ObstacleKnocksTheConeOffAndDeductsItsValue) {
  Boot(LevelBuilder().Cone(0, 3).Cone(0, 4.5f).Piece("CreamMachine", 0, 10).Piece("Obstacle", 0, 16).Rainbow(70));
  world.StartRun();
  RunTo(13);
  ASSERT_EQ(world.Stack().count, 2);
  // Two cones with one cream each: 2 * (1 + 1) = 4.
  ASSERT_EQ(world.Stack().totalAmount, 4);
  engine::GameObject* front = world.Stack().stackList[1].Get();
  // Runs frame by frame and stops at the first loss, so the checks below see the stack before the
  // second cone reaches the obstacle. The limit of 300 frames is 5 s.
  for (int i = 0; i < 300 && world.Stack().count == 2; ++i) world.Frames(1);
  // The front cone (cone and cream, worth 2) hits first.
  EXPECT_FALSE(front->ActiveSelf());
  EXPECT_EQ(world.Stack().count, 1);
  EXPECT_EQ(world.Stack().totalAmount, 2);
  // A cone that is knocked off is switched off and moved under emptyStack instead of being
  // destroyed, which is why front can still be read here.
  EXPECT_EQ(front->GetTransform().Parent(), &world.Stack().emptyStack->GetTransform());
  // The obstacle stands in the lane: the last cone meets it too.
  RunTo(18);
  EXPECT_EQ(world.Stack().count, 0);
  EXPECT_EQ(world.Stack().totalAmount, 0);
}

TEST_F(TrackTest, ObstacleWithNoMoneyDeductsNothingButStillTakesTheCones) {
  Boot(LevelBuilder().Cone(0, 3).Piece("Obstacle", 0, 12).Rainbow(70));
  world.StartRun();
  RunTo(8);
  ASSERT_EQ(world.Stack().count, 1);
  // The cone is still carried, but its value is taken out of the total. Deducting its 1 would give
  // -1, so the total has to stay at 0.
  world.Stack().totalAmount = 0;
  RunTo(14);
  EXPECT_EQ(world.Stack().count, 0);
  EXPECT_EQ(world.Stack().totalAmount, 0);
}

TEST_F(TrackTest, PathCutDropsConesAndEachFallFreezesAllFallenSoFarThreeSecondsLater) {
  Boot(LevelBuilder().Cone(0, 3).Cone(0, 4.5f).Cone(0, 6).Piece("PathCut", 0, 14).Rainbow(90));
  world.StartRun();
  RunTo(11);
  ASSERT_EQ(world.Stack().count, 3);
  std::vector<engine::GameObject*> cones;
  // The pointers are copied now because falling cones leave stackList, and all three are needed to
  // the end of the test.
  for (auto& c : world.Stack().stackList) cones.push_back(c.Get());
  // The front cone falls first; the others follow as they reach the gap.
  int frame = 0, firstFall = -1;
  // The limit of 120 frames is 2 s, less than the 3 s to the first freeze, so no cone can be
  // frozen inside this loop. Afterwards frame holds the number of frames already run.
  for (; frame < 120 && world.Stack().count > 0; ++frame) {
    world.Frames(1);
    if (firstFall < 0 && world.Stack().count < 3) firstFall = frame;
  }
  ASSERT_EQ(world.Stack().count, 0);
  auto* front = cones.back();
  auto* body = front->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(front->GetComponent<engine::MeshCollider>()->Enabled());
  const float y0 = front->GetTransform().Position().y;
  // Just before the first fall's freeze all are still falling.
  world.Frames(firstFall + 178 - frame);
  // firstFall counts from 0, so the fall came in frame firstFall + 1, and the test now stands at
  // frame firstFall + 178. That is 177 frames later, three short of the 180 that make 3 s. With
  // firstFall 20 and frame 50, the call above ran 148 frames.
  EXPECT_LT(front->GetTransform().Position().y, y0);
  for (auto* c : cones) EXPECT_FALSE(c->GetComponent<engine::Rigidbody>()->isKinematic);
  world.Frames(4);
  // Four more frames make 181 since the first fall. The cones that fell later have not had their
  // own 3 s yet, but the first fall's freeze takes them too.
  for (auto* c : cones) EXPECT_TRUE(c->GetComponent<engine::Rigidbody>()->isKinematic);
  const float y1 = front->GetTransform().Position().y;
  world.Seconds(1);
  EXPECT_FLOAT_EQ(front->GetTransform().Position().y, y1);
}

TEST_F(TrackTest, CreamEnteringAnObstacleCausesNothing) {
  Boot(LevelBuilder().Rainbow(70));
  engine::Engine& e = world.Engine();
  engine::GameObject* obstacle = e.Instantiate({"Obstacle"});
  auto* detection = obstacle->GetComponent<CollisionDetection>();
  engine::GameObject* cream = e.Instantiate({"CreamHat"});
  const int before = world.Stack().totalAmount;
  // The callback is called directly because the collider layers do not pair a cream with an
  // obstacle; this checks the handler's own test of what entered.
  detection->OnTriggerEnter(*cream->GetComponent<engine::Collider>());
  EXPECT_TRUE(cream->ActiveSelf());
  EXPECT_EQ(world.Stack().totalAmount, before);
}

}  // namespace
