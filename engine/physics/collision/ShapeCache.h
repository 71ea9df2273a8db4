#pragma once
// Contact shapes built from collider fields, the hulls that colliders of one
// convex mesh share, and the shape test that says whether two shapes touch.
// The collision scene owns one; the dispatcher and world it asks for the rare
// contact-point test are the scene's. With them here: the hull shape that
// rescales in place, the result of one shape test, and boxes' sizes.

#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/collision/CollisionParts.h"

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

// Notes whether one shape test found the shapes within the touch slop.
struct TouchResult final : btManifoldResult {
  TouchResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btScalar slop)
      : btManifoldResult(a, b), slop(slop) {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
    if (depth <= slop) touching = true;
  }
  btScalar slop;
  bool touching = false;
};

// A hull that changes scale in place: scaling a point set scales its bounds,
// so a scale tween costs no pass over the points and no new shape.
class HullShape final : public btConvexPointCloudShape {
 public:
  HullShape(Hull hull, const btVector3& scale)
      : btConvexPointCloudShape(hull->points.data(), static_cast<int>(hull->points.size()), scale,
                                false),
        hull(std::move(hull)) {
    setMargin(kHullMargin);
    SetScale(scale);
  }
  void SetScale(const btVector3& scale) {
    m_localScaling = scale;
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    setCachedLocalAabb(hull->lo * scale - margin, hull->hi * scale + margin);
  }

 private:
  Hull hull;  // the points this shape refers to
};

// A box's half extents unscaled and under a scale, kept off zero.
inline btVector3 BoxBase(Vec3 size) {
  return {std::max(std::fabs(size.x) * 0.5f, kMinExtent),
          std::max(std::fabs(size.y) * 0.5f, kMinExtent),
          std::max(std::fabs(size.z) * 0.5f, kMinExtent)};
}
inline btVector3 BoxScaled(const btVector3& base, Vec3 scale) {
  return {std::max(base.x() * scale.x, kMinExtent), std::max(base.y() * scale.y, kMinExtent),
          std::max(base.z() * scale.z, kMinExtent)};
}

// Inside its extents, and thinner than half the box.
inline btScalar BoxMargin(const btVector3& half) {
  return std::min(kBoxMargin, 0.5f * half[half.minAxis()]);
}

// Sizes a box at its (scaled) half extents, margin included, in place: a
// box's shape follows its object's scale without being built again.
inline void Resize(btBoxShape& box, const btVector3& half) {
  const btScalar margin = BoxMargin(half);
  box.setMargin(margin);
  box.setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
}

inline std::unique_ptr<btBoxShape> MakeBox(const btVector3& half) {
  auto box = std::make_unique<btBoxShape>(half);
  Resize(*box, half);
  return box;
}

// A box's bounds under a pose, worked out as Bullet does for a box of
// these half extents, so a box without a shape object gets the same answer.
inline btDbvtVolume BoxBoundsIn(const btVector3& half, const btTransform& t) {
  const btScalar margin = BoxMargin(half);
  const btVector3 m(margin, margin, margin);
  const btVector3 h = (half - m) + m;
  const btMatrix3x3 a = t.getBasis().absolute();
  const btVector3 extent(a[0].dot(h), a[1].dot(h), a[2].dot(h));
  return btDbvtVolume::FromMM(t.getOrigin() - extent, t.getOrigin() + extent);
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
