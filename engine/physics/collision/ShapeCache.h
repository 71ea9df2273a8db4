#pragma once
// Contact shapes built from collider fields, the hulls that colliders of one
// convex mesh share, and the shape test that says whether two shapes touch.
// The collision scene owns one; the dispatcher and world it asks for the rare
// contact-point test are the scene's.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionScene.h"

namespace engine {

class ColliderProxy;

namespace collision {

// A convex mesh's hull vertices and their bounds, shared by every collider of that mesh.
struct HullData {
  std::vector<btVector3> points;
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};
};
using Hull = std::shared_ptr<HullData>;

// A shape's bounds in a frame.
inline btDbvtVolume BoundsIn(const btCollisionShape* shape, const btTransform& local) {
  btVector3 lo, hi;
  shape->getAabb(local, lo, hi);
  return btDbvtVolume::FromMM(lo, hi);
}

class ShapeCache {
 public:
  ShapeCache(btCollisionDispatcher& dispatcher, btCollisionWorld& world) : dispatcher(dispatcher), world(world) {}
  ShapeCache(const ShapeCache&) = delete;

  /// The hull of a mesh, worked out once for each generation of the mesh
  /// provider; null (and a warning) for a mesh without points.
  Hull HullFor(const std::string& mesh);
  /// A shape for the fields under a scale. Boxes and hulls are built at the
  /// unscaled size and scaled, so a scale change can be made in place.
  std::unique_ptr<btCollisionShape> MakeShape(const Collider::Shape& d, Vec3 scale);
  /// A collider's shape for a shape test: its own, or for a box without one a
  /// scratch box of its size (`slot` 0 or 1, so two can be asked at once).
  const btCollisionShape* ShapeOf(const ColliderProxy& proxy, int slot);
  /// Whether two shapes lie within `slop` of each other.
  bool Touching(const btCollisionObject& a, const btCollisionShape* sa, const btTransform& ta,
                const btCollisionObject& b, const btCollisionShape* sb, const btTransform& tb,
                btScalar slop = CollisionScene::kTouchSlop);
  /// The same pair asked the same way round, lower collider id first: shape
  /// tests are not exactly symmetric, and a pair on the edge of touching must
  /// get one answer however it is reached.
  bool Touching(uint32_t idA, const btCollisionObject& a, const btCollisionShape* sa,
                const btTransform& ta, uint32_t idB, const btCollisionObject& b,
                const btCollisionShape* sb, const btTransform& tb, btScalar slop = CollisionScene::kTouchSlop) {
    return idA < idB ? Touching(a, sa, ta, b, sb, tb, slop) : Touching(b, sb, tb, a, sa, ta, slop);
  }

 private:
  struct HullEntry {
    unsigned generation = 0;
    Hull hull;  // empty points: the mesh has none
  };
  btCollisionDispatcher& dispatcher;
  btCollisionWorld& world;
  std::unordered_map<std::string, HullEntry> hulls;
  btBoxShape scratchBoxes[2] = {btBoxShape({1, 1, 1}), btBoxShape({1, 1, 1})};
};

}  // namespace collision
}  // namespace engine
