/*
 * Places colliders in a fresh world and checks which of them OverlapSphere reports. NamesOf turns
 * each result into object names in the order returned, so the expected lists check order as well
 * as content. Most tests ask without running a frame, so new colliders, moves and scales must
 * count at once. The mesh tests also depend on a static point provider, which has to be set before
 * a mesh collider goes live.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/LogCapture.h"

namespace physicstest {
namespace {

using Names = std::vector<std::string>;

Names NamesOf(const std::vector<Collider*>& found) {
  Names out;
  for (Collider* c : found) out.push_back(c->GetGameObject().name);
  return out;
}

TEST_F(PhysicsTest, OverlapSphereFindsWhatIsInsideAndNothingOutside) {
  Box(Make("Inside", {0.5f, 0, 0}));
  Box(Make("Touching", {1.45f, 0, 0}));        // face at 0.95, inside the radius-1 sphere
  Box(Make("Corner", {1.1f, 1.1f, 0}));        // corner at (0.6, 0.6): 0.85 from the centre
  Box(Make("Outside", {1.6f, 0, 0}));          // face at 1.1
  Box(Make("BeyondCorner", {1.3f, 1.3f, 0}));  // corner 1.13 away
  GameObject& holder = Make("Holder", {0, 0, -5});
  Body(holder);
  // This box spans z -5.5 to -4.5, clear of the radius-1 sphere at the origin, while Child lands
  // at world z -5 + 5 = 0. The first query must therefore find the child without its parent.
  Box(holder);
  GameObject& child = Make("Child", {0, 0, 5}, &holder);
  child.AddComponent<engine::SphereCollider>()->radius = 0.2f;
  child.GetComponent<engine::SphereCollider>()->ShapeChanged();
  GameObject& capsule = Make("Capsule", {0, -2.5f, 0});
  capsule.AddComponent<engine::CapsuleCollider>()->height = 3.2f;  // top cap reaches y -0.9
  capsule.GetComponent<engine::CapsuleCollider>()->ShapeChanged();
  GameObject& off = Make("Disabled", {0, 0, 0});
  // It sits right at the query centre, so only being disabled can keep it out of the result.
  Box(off).SetEnabled(false);

  EXPECT_EQ(NamesOf(world.OverlapSphere({0, 0, 0}, 1)),
            (Names{"Inside", "Touching", "Corner", "Child", "Capsule"}));
  EXPECT_EQ(NamesOf(world.OverlapSphere({0, 0, -5}, 0.2f)), (Names{"Holder"}));
}

TEST_F(PhysicsTest, OverlapSphereSeesMovesMadeSinceTheLastStep) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(Make("Cone", {0, 0, 2}, &holder));
  // Lets the world step with the box at z 2 first, so a position kept from those steps would fail
  // both checks below.
  Frames(2);
  holder.GetTransform().SetPosition({0, 0, 10});
  EXPECT_EQ(NamesOf(world.OverlapSphere({0, 0, 12}, 0.1f)), (Names{"Cone"}));
  EXPECT_TRUE(world.OverlapSphere({0, 0, 2}, 0.1f).empty());
}

// A box under a scaled parent grows with it; a sphere follows its largest axis.
TEST_F(PhysicsTest, ShapesFollowTheLossyScale) {
  GameObject& parent = Make("Parent", {0, 0, 0});
  Box(Make("Box", {0, 0, 0}, &parent));
  GameObject& ball = Make("Ball", {0, 0, 10});
  ball.AddComponent<engine::SphereCollider>();
  EXPECT_TRUE(world.OverlapSphere({1.2f, 0, 0}, 0.1f).empty());
  EXPECT_TRUE(world.OverlapSphere({0, 0, 11.2f}, 0.1f).empty());

  parent.GetTransform().SetLocalScale({3, 1, 1});
  // The stretch is along y but the query lies along z, so the ball is only reached if its radius
  // grows by the largest axis.
  ball.GetTransform().SetLocalScale({1, 3, 1});
  EXPECT_EQ(NamesOf(world.OverlapSphere({1.2f, 0, 0}, 0.1f)), (Names{"Box"}));
  EXPECT_TRUE(world.OverlapSphere({0, 0.8f, 0}, 0.1f).empty()) << "height is unscaled";
  EXPECT_EQ(NamesOf(world.OverlapSphere({0, 0, 11.2f}, 0.1f)), (Names{"Ball"}));
}

class MeshColliderTest : public PhysicsTest {
 protected:
  // The provider is static and would otherwise carry over into later tests.
  void TearDown() override {
    engine::MeshCollider::SetPointProvider({});
  }
  engine::MeshCollider& Mesh(const std::string& name, const std::string& mesh) {
    // As content builds it: the mesh is named before the collider goes live.
    GameObject& go = Make(name, {0, 0, 0});
    go.SetActive(false);
    auto* c = go.AddComponent<engine::MeshCollider>();
    c->mesh = mesh;
    go.SetActive(true);
    return *c;
  }
};

// The hull of the provider's points, not their bounds: a corner tetrahedron.
TEST_F(MeshColliderTest, ConvexHullOfTheProvidedPoints) {
  engine::MeshCollider::SetPointProvider([](const std::string& mesh) {
    if (mesh != "Spike") return std::vector<Vec3>{};
    return std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2f, 0.2f, 0.2f}};
  });
  Mesh("Spike", "Spike");
  EXPECT_EQ(NamesOf(world.OverlapSphere({0.7f, 0.1f, 0.1f}, 0.05f)), (Names{"Spike"}));
  // The slanted face is x + y + z = 1. This centre sums to 1.5, about 0.29 past it, yet lies
  // within the points' bounds, so a bounding box would wrongly match.
  EXPECT_TRUE(world.OverlapSphere({0.5f, 0.5f, 0.5f}, 0.05f).empty()) << "beyond the slanted face";
  EXPECT_TRUE(world.OverlapSphere({-0.3f, -0.3f, -0.3f}, 0.05f).empty());
}

TEST_F(MeshColliderTest, UnknownMeshIsAUnitBoxLoggedOnce) {
  testing_support::LogCapture warnings{engine::LogLevel::Warning};
  Mesh("A", "Missing");
  Mesh("B", "Missing");
  Frames(2);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Missing"), std::string::npos) << warnings[0];
  EXPECT_EQ(NamesOf(world.OverlapSphere({-0.45f, 0.45f, 0}, 0.01f)), (Names{"A", "B"}));
  EXPECT_TRUE(world.OverlapSphere({-0.6f, 0, 0}, 0.05f).empty());
}

}  // namespace
}  // namespace physicstest
