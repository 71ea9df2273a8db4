#include <gtest/gtest.h>

#include "engine/physics/CollisionScene.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Transform;

struct MotionCase {
  const char* name;
  bool kinematic, useGravity, freezeY;
  Vec3 velocity;
};

class MotionTest : public PhysicsTest, public ::testing::WithParamInterface<MotionCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionTest,
    ::testing::Values(MotionCase{"FallsWithGravity", false, true, false, {}},
                      MotionCase{"KinematicStays", true, true, false, {1, 0, 0}},
                      MotionCase{"DriftsWithoutGravity", false, false, false, {1, 0, 2}},
                      MotionCase{"FrozenHeightStillDrifts", false, true, true, {1, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// Each fixed step gravity adds to the velocity, then the velocity moves the
// body; nothing else pushes it, so a body falling onto nothing just falls.
TEST_P(MotionTest, BodyMovesByGravityAndVelocityOnly) {
  const MotionCase& c = GetParam();
  // The body has local position zero, so it starts at the parent's world height of 10.
  GameObject& parent = Make("Parent", {0, 10, 0});
  GameObject& go = Make("Body", {0, 0, 0}, &parent);
  Rigidbody& body = Body(go, c.kinematic);
  body.useGravity = c.useGravity;
  body.freezePositionY = c.freezeY;
  body.velocity = c.velocity;
  Box(go);
  Frames(60);

  const long n = engine.clock.fixedStepCount;
  ASSERT_EQ(n, 50);
  const float dt = engine.clock.fixedDeltaTime;
  Vec3 expected{0, 10, 0};
  if (!c.kinematic) {
    expected = expected + Vec3{c.velocity.x, 0, c.velocity.z} * (dt * static_cast<float>(n));
    // Velocity grows before it moves the body, so step k falls k * g * dt * dt, and n steps sum to
    // n * (n + 1) / 2: 1275 for n = 50.
    if (c.useGravity && !c.freezeY)
      expected.y += Rigidbody::kGravity * dt * dt * static_cast<float>(n * (n + 1) / 2);
  }
  const Vec3 p = go.GetTransform().Position();
  EXPECT_NEAR(p.x, expected.x, 1e-3f);
  EXPECT_NEAR(p.y, expected.y, 1e-3f);
  EXPECT_NEAR(p.z, expected.z, 1e-3f);
  if (c.useGravity && !c.kinematic && !c.freezeY) {
    EXPECT_NEAR(body.velocity.y, Rigidbody::kGravity * dt * static_cast<float>(n), 1e-3f);
  }
}

// Moves its object in its first Update, once under `parent`, and destroys it
// there; `kept` is moved between those moves and stays.
class MoveAndDestroy : public Component {
  ENGINE_COMPONENT(MoveAndDestroy)
 public:
  GameObject* parent = nullptr;
  GameObject* kept = nullptr;
  void Update() override {
    Transform& t = GetTransform();
    t.SetLocalPosition({1, 0, 0});
    kept->GetTransform().SetLocalPosition({0, 0, 0});
    t.SetParent(&parent->GetTransform());
    t.SetLocalPosition({0, 0, 0});
    GetEngine().Destroy(&GetGameObject());
  }
};

// Objects are deleted at the end of a frame and steps come at their own rate,
// so moves can wait for a step longer than their object lives: the step then
// passes over the deleted object's moves and takes in the others. Objects
// moved in an earlier batch are deleted safely too.
TEST_F(PhysicsTest, MovesOfAnObjectDeletedBeforeTheStepAreDropped) {
  GameObject& body = Make("body", {0, 0, 0});
  Body(body);
  Box(body, {1, 1, 1}, true);
  Listen(body);
  GameObject& kept = Make("kept", {5, 0, 0});
  Box(kept);
  GameObject& earlier = Make("earlier", {9, 0, 0});
  Box(earlier);
  GameObject& doomed = Make("doomed", {5, 0, 0});
  Box(doomed);
  Steps(1);
  earlier.GetTransform().SetLocalPosition({8, 0, 0});
  Steps(1);  // taken in: the next batch holds none of its moves
  engine.Destroy(&earlier);
  auto* mover = doomed.AddComponent<MoveAndDestroy>();
  mover->parent = &body;
  mover->kept = &kept;
  Steps(1);  // the step comes first; the moves wait past the end of the frame
  EXPECT_TRUE(Take().empty());
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"body trigger kept"}));
  EXPECT_EQ(world.Collisions().ColliderCount(), 2u);
}

}  // namespace
}  // namespace physicstest
