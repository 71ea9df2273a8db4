#pragma once
// A group: a body with its colliders in a tree in body space, or one collider
// alone; one object in Bullet's broadphase. With it, the shape that gives
// Bullet a body's bounds, and the upkeep of the trees it holds.

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/collision/BoundsTree.h"
#include "engine/physics/collision/CollisionParts.h"
#include "engine/physics/collision/LazySubtree.h"
#include "engine/physics/collision/ScaleAnchor.h"
#include "engine/physics/collision/TouchTable.h"

namespace engine {

class ColliderProxy;
class Rigidbody;

namespace collision {
// Bullet's trees grow lopsided when leaves arrive in sorted order (a track
// laid out along z, a stack growing forward), and a lopsided tree makes every
// query linear. Rebuild once the changes since the last rebuild reach a
// quarter of the tree: O(log n) per new leaf, amortised.
inline void KeepBalanced(btDbvt& tree, size_t& changes) {
  if (changes > 16 && changes * 4 > static_cast<size_t>(tree.m_leaves)) {
    tree.optimizeTopDown(kBottomUpLeaves);
    changes = 0;
  }
}

// A body's colliders as the broadphase sees them: the bounds of the body's
// tree (body space) under the body's transform. Nothing but the broadphase
// ever asks this shape anything; contacts are tested per collider.
class BodyBounds final : public btCollisionShape {
 public:
  // `moving`: bounds that stand for colliders not re-read yet (see LazySubtree).
  BodyBounds(const btDbvt& tree, const collision::BoundsTree& moving) : tree(tree), moving(moving) {
    m_shapeType = CUSTOM_CONCAVE_SHAPE_TYPE;
  }

  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    if (!tree.m_root && moving.Empty()) {
      aabbMin = aabbMax = t.getOrigin();
      return;
    }
    btDbvtVolume v = tree.m_root ? tree.m_root->volume : moving.Bounds();
    if (tree.m_root && !moving.Empty()) Merge(v, moving.Bounds(), v);
    const btVector3 center = t(v.Center());
    const btVector3 half = v.Extents();
    const btMatrix3x3 basis = t.getBasis().absolute();
    const btVector3 extent(basis[0].dot(half), basis[1].dot(half), basis[2].dot(half));
    aabbMin = center - extent;
    aabbMax = center + extent;
  }
  void setLocalScaling(const btVector3&) override {}
  const btVector3& getLocalScaling() const override { return unit; }
  void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setZero(); }
  const char* getName() const override { return "BodyBounds"; }
  void setMargin(btScalar) override {}
  btScalar getMargin() const override { return 0; }

 private:
  const btDbvt& tree;
  const collision::BoundsTree& moving;
  btVector3 unit{1, 1, 1};
};
}  // namespace collision

// A body with its colliders, or one collider without a body: one object in
// Bullet's broadphase.
struct CollisionGroup {
  uint32_t id = 0;
  Rigidbody* body = nullptr;   // null: a lone collider
  GameObject* root = nullptr;  // the object whose pose is the group's frame
  btCollisionObject object;
  btTransform world = btTransform::getIdentity();  // body: position and rotation, no scale
  bool inWorld = false;                            // in Bullet's world now
  bool wanted = false;                             // should be (it joins at the next Sync)
  bool queued = false;                             // waits for Sync
  bool pairsDirty = false;                         // its pairs are re-tested at the next Detect
  bool outOfRange = false;                         // kept out of Bullet: bounds not usable (see Usable)
  // Its colliders' layers and the layers they pair with, one bit each, for the
  // broadphase's filter. A body's only grow while it has colliders; when they
  // grow it re-enters the broadphase, which looks for its pairs again.
  uint32_t layers = 0, pairsWith = 0;
  bool refilter = false;
  // Bodies:
  btDbvt tree;             // members in body space
  size_t treeChanges = 0;  // leaves inserted since the tree was last rebuilt
  std::unique_ptr<BodyBounds> bounds;
  std::vector<ColliderProxy*> members;
  std::vector<ColliderProxy*> moved;                  // members whose poses in body space changed
  std::vector<ColliderProxy*> unplaced;               // members not in the tree yet
  SubtreeStore lazy;                                  // by root
  std::vector<LazySubtree*> stale;                    // the stale ones
  uint64_t carriedAt = 0;  // the Sync that last carried them, each root checked (see CarryStale)
  std::vector<GameObject*> unplacedSubtrees;          // roots of subtrees without a leaf yet
  collision::BoundsTree subtrees;                     // their bounds (carried), body space
  Vec3 scale{1, 1, 1};                                // body root's lossy scale at the last sync
  BodyFrame frame;                                    // as its subtrees were last carried
  // Lone colliders:
  ColliderProxy* lone = nullptr;
  // The subtrees near it of the body it last met, kept from step to step (a
  // machine meets the same few cones of a stack sliding past it).
  collision::BoundsTree::Kept nearSubtrees;
  // Touches this group takes part in (see Confirm).
  std::vector<TouchTable::Listing> touches;
  size_t staleTouches = 0;
};

namespace collision {
// Whether a group's bounds may go to Bullet (see kFarthest); logs the first
// time they may not. `quiet`: a first look, before carried bounds are re-read.
inline bool Usable(CollisionGroup& g, bool quiet = false) {
  btVector3 lo, hi;
  g.object.getCollisionShape()->getAabb(g.object.getWorldTransform(), lo, hi);
  const bool ok = InRange(lo, hi);
  if (quiet) return ok;
  if (!ok && !g.outOfRange)
    Log::Error(g.root->Path(), ": colliders left out of physics: bounds not finite or beyond ",
               kFarthest, " units");
  g.outOfRange = !ok;
  return ok;
}

// Members' leaves are this much larger than their shapes, so a collider that
// wobbles (a scale tween) seldom moves its leaf.
inline btDbvtVolume Fattened(const btDbvtVolume& v) {
  if (InsideOut(v)) return v;
  btDbvtVolume fat = v;
  const btVector3 e = v.Extents();
  const btScalar m = 0.25f * std::max({e.x(), e.y(), e.z()});
  fat.Expand(btVector3(m, m, m));
  return fat;
}

// Places a subtree's leaf, or moves it where it no longer holds `v`.
inline void PlaceLeaf(CollisionGroup& body, LazySubtree& lazy, const btDbvtVolume& v) {
  lazy.leafVolume = Fattened(v);
  lazy.leaf = body.subtrees.Insert(lazy.leafVolume, &lazy);
}
inline void FitLeaf(CollisionGroup& body, LazySubtree& lazy, const btDbvtVolume& v) {
  if (!RefitLeaf(lazy.leafVolume, v)) return;
  lazy.leafVolume = Fattened(v);
  body.subtrees.Update(lazy.leaf, lazy.leafVolume);
}
}  // namespace collision
}  // namespace engine
