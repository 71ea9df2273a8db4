/*
 * Checks where a rigidbody ends up after one simulated second against a position worked out by
 * formula. Each case in the parameter table builds a body under a parent, sets its flags and
 * velocity, and runs the frames. The expected position is then computed from the step count and
 * step length the engine's clock reports.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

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

}  // namespace
}  // namespace physicstest
