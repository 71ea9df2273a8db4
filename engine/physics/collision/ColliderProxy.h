#pragma once
// One registered collider as the scene keeps it, and what its bounds and
// shape tell about carrying it with a subtree's root.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/collision/Affine.h"
#include "engine/physics/collision/CollisionParts.h"
#include "engine/physics/collision/LazySubtree.h"
#include "engine/physics/collision/ShapeCache.h"

namespace engine {

struct CollisionGroup;

namespace collision {
struct LeafCollector final : btDbvt::ICollide {
  LeafCollector(std::vector<ColliderProxy*>& out, uint32_t layerMask) : out(out), mask(layerMask) {}
  void Process(const btDbvtNode* leaf) override;
  std::vector<ColliderProxy*>& out;
  uint32_t mask;  // only colliders of these layers
};
}  // namespace collision

// One registered collider (fields ordered to pack: a stack holds hundreds of thousands).
class ColliderProxy {
 public:
  uint32_t id = 0;
  uint32_t memberIndex = 0;        // member: its place in the body's list
  Vec3 scale{};                    // the scale `shape` was built for
  bool shapeStale = true;          // rebuild at the next pose update
  bool exact = false;              // member: its bounds in body space are its shape
  bool queued = false;             // member: in the body's list of moved members
  bool outOfRange = false;         // member: bounds not usable, stands for nothing (see kNowhere)
  uint8_t layer = 0;               // see LayerMatrix
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  CollisionGroup* group = nullptr;
  // Boxes (most colliders of a stack) keep their sizes here; only a box
  // standing alone has a shape object, for the broadphase. See ShapeOf.
  bool box = false;
  btVector3 boxBase{1, 1, 1};  // half extents before scale
  btVector3 boxHalf{1, 1, 1};  // under the scale as of the last read
  std::unique_ptr<btCollisionShape> shape;
  HullShape* hullShape = nullptr;  // `shape`, when it is a hull (rescaled in place)
  LazySubtree* lazy = nullptr;     // member: the subtree that stands for it in the body's tree
  ColliderProxy* nextOnObject = nullptr;  // the next collider on its object
  // Member of a body:
  btTransform local = btTransform::getIdentity();  // pose in body space
  btDbvtNode* leaf = nullptr;                      // null until the body's next sync places it
  btDbvtVolume volume = kNoVolume;  // exact bounds in body space (the leaf is larger)
};

// Colliders of layers that do not pair are left out before anything is tested.
inline void collision::LeafCollector::Process(const btDbvtNode* leaf) {
  auto* p = static_cast<ColliderProxy*>(leaf->data);
  if (mask & LayerMatrix::Bit(p->layer)) out.push_back(p);
}

namespace collision {
// Whether a collider's shape follows its object's scale axis by axis, as
// boxes and hulls do; spheres and capsules round up to the largest axis, so
// no move of their root carries their bounds.
inline bool ScalesAlongAxes(const ColliderProxy& p) {
  return p.box || p.hullShape || (p.shape && p.shape->getShapeType() == BOX_SHAPE_PROXYTYPE);
}

// Whether a collider (as last read) can be carried with a subtree's root: it
// scales along its axes and lines up with the root's.
inline bool LinesUp(const Mat4& root, const btTransform& body, const ColliderProxy& p) {
  return ScalesAlongAxes(p) &&
         AxisAligned(RotationOf(root).transpose() * body.getBasis() * p.local.getBasis());
}

inline bool LinedUp(const Mat4& root, const btTransform& body,
             const std::vector<SubtreeMember>& members) {
  if (!Square(root)) return false;
  for (const SubtreeMember& m : members)
    if (!LinesUp(root, body, *m.proxy)) return false;
  return true;
}
}  // namespace collision
}  // namespace engine
