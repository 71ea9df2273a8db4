#include "engine/physics/collision/ShapeCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/collision/ColliderProxy.h"

namespace engine::collision {
namespace {

class ShapeCacheTest : public ::testing::Test {
 protected:
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  ShapeCache shapes{dispatcher, world};
  btCollisionObject a, b;

  void TearDown() override { MeshCollider::SetPointProvider({}); }

  static Collider::Shape Box(Vec3 size) {
    Collider::Shape s;
    s.size = size;
    return s;
  }
  static btVector3 HalfExtents(const btCollisionShape& shape) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    return (hi - lo) * 0.5f;
  }
};

// Shapes side by side, apart, within the slop and overlapping, asked both
// ways round: the answer does not depend on the order.
TEST_F(ShapeCacheTest, TouchingMeansWithinTheSlopWhicheverWayItIsAsked) {
  Collider::Shape ball;
  ball.kind = Collider::Shape::Kind::Sphere;
  ball.radius = 0.5f;
  const auto box = shapes.MakeShape(Box({1, 1, 1}), {1, 1, 1});
  const auto sphere = shapes.MakeShape(ball, {1, 1, 1});
  const btQuaternion turned(btVector3(0, 1, 0), SIMD_PI / 4);
  struct Case {
    const char* what;
    const btCollisionShape* other;
    btTransform pose;
    bool touching;
  } cases[] = {
      {"boxes face to face", box.get(), btTransform(btQuaternion::getIdentity(), {1, 0, 0}), true},
      {"boxes within the slop", box.get(), btTransform(btQuaternion::getIdentity(), {1.00005f, 0, 0}), true},
      {"boxes a millimetre apart", box.get(), btTransform(btQuaternion::getIdentity(), {1.001f, 0, 0}), false},
      {"a turned box's edge short of a face", box.get(), btTransform(turned, {1.25f, 0, 0}), false},
      {"a turned box's edge in a face", box.get(), btTransform(turned, {1.15f, 0, 0}), true},
      {"a ball on a face", sphere.get(), btTransform(btQuaternion::getIdentity(), {0, 1, 0}), true},
      {"a ball off a corner", sphere.get(), btTransform(btQuaternion::getIdentity(), {0.9f, 0.9f, 0}), false},
      {"a ball inside", sphere.get(), btTransform(btQuaternion::getIdentity(), {0.1f, 0, 0}), true},
  };
  const btTransform at = btTransform::getIdentity();
  for (const Case& c : cases) {
    EXPECT_EQ(shapes.Touching(1, a, box.get(), at, 2, b, c.other, c.pose), c.touching) << c.what;
    EXPECT_EQ(shapes.Touching(2, b, c.other, c.pose, 1, a, box.get(), at), c.touching) << c.what;
  }
}

// Shapes follow their object's scale: boxes axis by axis, balls and capsules
// round up to the largest axis across; nothing is thinner than the least extent.
TEST_F(ShapeCacheTest, ShapesAreBuiltFromFieldsUnderAScale) {
  Collider::Shape ball, capsule;
  ball.kind = Collider::Shape::Kind::Sphere;
  ball.radius = 0.5f;
  capsule.kind = Collider::Shape::Kind::Capsule;
  capsule.radius = 0.25f;
  capsule.height = 2;
  capsule.axis = 2;
  struct Case {
    const char* what;
    Collider::Shape shape;
    Vec3 scale;
    btVector3 half;
  } cases[] = {
      {"a box", Box({2, 4, 6}), {1, 2, 1}, {1, 4, 3}},
      {"a flat box", Box({2, 0, 2}), {1, 1, 1}, {1, kMinExtent, 1}},
      {"a ball", ball, {1, 3, 1}, {1.5f, 1.5f, 1.5f}},
      {"a capsule along z", capsule, {2, 1, 1}, {0.5f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    const auto shape = shapes.MakeShape(c.shape, c.scale);
    const btVector3 half = HalfExtents(*shape);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(half[i], c.half[i], 1e-3f) << c.what << " axis " << i;
  }
}

// A box without a shape object is tested through a scratch box of its size;
// the two slots are separate, so a pair of such boxes can be asked at once.
TEST_F(ShapeCacheTest, ABoxWithoutAShapeObjectIsAskedThroughAScratchBox) {
  ColliderProxy small, large;
  small.boxHalf = {0.5f, 0.5f, 0.5f};
  large.boxHalf = {2, 1, 3};
  const btCollisionShape* first = shapes.ShapeOf(small, 0);
  const btCollisionShape* second = shapes.ShapeOf(large, 1);
  ASSERT_NE(first, second);
  EXPECT_NEAR(HalfExtents(*first).x(), 0.5f, 1e-4f);
  EXPECT_NEAR(HalfExtents(*second).z(), 3.f, 1e-4f);
  large.shape = shapes.MakeShape(Box({1, 1, 1}), {1, 1, 1});
  EXPECT_EQ(shapes.ShapeOf(large, 1), large.shape.get()) << "its own shape, when it has one";
}

// A mesh's hull is worked out once and shared, again when the meshes change,
// and a mesh without points has none (said once for each time it is asked).
TEST_F(ShapeCacheTest, HullsAreSharedPerMeshUntilTheMeshesChange) {
  int reads = 0;
  float size = 1;
  MeshCollider::SetPointProvider([&](const std::string& mesh) {
    ++reads;
    if (mesh != "tetra") return std::vector<Vec3>{};
    return std::vector<Vec3>{{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}, {0.1f, 0.1f, 0.1f}};
  });
  const Hull first = shapes.HullFor("tetra");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->points.size(), 4u) << "the inner point is not on the hull";
  EXPECT_EQ(first->hi.x(), 1.f);
  EXPECT_EQ(shapes.HullFor("tetra"), first);
  EXPECT_EQ(reads, 1);

  size = 2;
  MeshCollider::SetPointProvider([&](const std::string& mesh) {
    ++reads;
    if (mesh != "tetra") return std::vector<Vec3>{};
    return std::vector<Vec3>{{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
  });
  const Hull again = shapes.HullFor("tetra");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->hi.y(), 2.f);

  std::vector<std::string> warnings;
  Log::SetSink([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Warning) warnings.push_back(line);
  });
  EXPECT_EQ(shapes.HullFor("nothing"), nullptr);
  Log::SetSink({});
  EXPECT_EQ(warnings, (std::vector<std::string>{"MeshCollider: no points for mesh 'nothing'; using a unit box"}));
}

}  // namespace
}  // namespace engine::collision
