#pragma once
// The private parts of CollisionScene, shared by its files in this folder and
// by engine/physics/CollisionScene.cpp; nothing outside physics includes them.
// Bullet stays here and in those files. This header holds the constants and
// the conversions every part uses; each part's own types have their header.
//
// What lives where:
//   CollisionScene.cpp     set-up, the layer matrix, counts
//   SceneState.h           CollisionScene::State: the parts the scene owns, and scratch
//   ShapeCache.h, Shapes.cpp  the shape cache (contact shapes built from
//                          collider fields, shared hulls, shape tests)
//   ColliderProxy.h        one registered collider
//   CollisionGroup.h       a group: a body, or a lone collider, in the broadphase
//   ObjectTable.h          what physics keeps per object, found without hashing
//   GroupTable.h, .cpp     the groups by id with Bullet's broadphase and world: their
//                          queues for Sync and Detect, joining and leaving the world
//   Broadphase.cpp         groups' members and their trees, and Sync
//   Registration.cpp       colliders and bodies joining and leaving; colliders
//                          waiting for a partner layer
//   MoveQueue.h, .cpp      transform moves as they arrive, each object taken once a batch
//   Moves.cpp              those moves turned into pose updates
//   LazySubtree.h          a wobbling part of a body carried by its bounds
//   CarriedSubtrees.cpp    the scene carrying, re-reading and forgetting them
//   ScaleAnchor.h          what carries a wobble (a change of scale alone) cheaply
//   BoundsTree.cpp         the tree of those parts' bounds, in arrays of its own
//   Affine.h               poses in a body's frame, with scale and skew kept
//   Detection.cpp          Detect: pairs from the broadphase tested collider by collider
//   TouchTable.h           touching pairs kept between steps, and their ends
//   TouchRecords.cpp       the scene confirming and ending them
//   Queries.cpp            sphere overlaps and the from-scratch check
// Contact callbacks are sent by PhysicsWorld (engine/physics/ContactDispatch.cpp).

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/LayerMatrix.h"

namespace engine {

namespace collision {

// Shapes whose signed distance is at most this count as touching.
constexpr btScalar kTouchSlop = CollisionScene::kTouchSlop;
// A shape test that finds shapes this much further apart than touching asks again.
constexpr btScalar kNearMiss = 0.1f;
// Bullet's usual convex margin; boxes keep it inside their extents.
constexpr btScalar kBoxMargin = 0.04f;
// Hulls grow by their margin, so theirs stays small.
constexpr btScalar kHullMargin = 0.005f;
// Degenerate (zero-sized) shapes get this half extent instead.
constexpr float kMinExtent = 1e-4f;
// Bounds of nothing yet (a point at the origin).
const btDbvtVolume kNoVolume = btDbvtVolume::FromCE(btVector3(0, 0, 0), btVector3(0, 0, 0));
// Tree rebuilds split top-down until this many leaves, then pair them
// greedily; Bullet's default (128) makes that greedy pass dominate.
constexpr int kBottomUpLeaves = 8;

// A moving group's bounds go to Bullet grown on every side by a share of
// their longest side, up to a limit (see SendBounds).
constexpr btScalar kRoomShare = 0.1f;
constexpr btScalar kMaxRoom = 2.0f;

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Scale along each column of a world matrix (its object's lossy scale).
inline Vec3 ScaleOf(const Mat4& m) {
  auto len = [&](int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
  };
  return {len(0), len(1), len(2)};
}

// The rotation of a world matrix whose columns are the scaled axes. Bullet
// needs a true rotation: under skew (a non-uniform scale above a turned
// child) the axes are not square, so they are squared up here, x first.
inline btMatrix3x3 RotationOf(const Mat4& m) {
  const btVector3 cx(m.m[0], m.m[1], m.m[2]), cy(m.m[4], m.m[5], m.m[6]);
  if (cx.length2() < 1e-12f || cy.length2() < 1e-12f) return btMatrix3x3::getIdentity();
  const btVector3 x = cx.normalized();
  btVector3 y = cy - x * x.dot(cy);
  if (y.length2() < 1e-12f) return btMatrix3x3::getIdentity();
  y.normalize();
  const btVector3 z = x.cross(y);
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// Whether a rotation maps axes onto axes (a unit row has |x|+|y|+|z| = 1 only then).
inline bool AxisAligned(const btMatrix3x3& m) {
  for (int r = 0; r < 3; ++r)
    if (std::fabs(m[r].x()) + std::fabs(m[r].y()) + std::fabs(m[r].z()) > 1 + 1e-5f) return false;
  return true;
}

// Whether a map (scale allowed) sends each axis onto an axis: then it carries
// an exact box bound onto the exact bound of the box's image.
inline bool KeepsAxes(const btMatrix3x3& m) {
  for (int r = 0; r < 3; ++r) {
    const btVector3 a = m[r].absolute();
    if (a.x() + a.y() + a.z() > a[a.maxAxis()] * (1 + 1e-5f)) return false;
  }
  return true;
}

// A box whose axes line up with its frame's is exactly its bounds there.
inline bool ExactBounds(const btCollisionShape* shape, const btMatrix3x3& basis) {
  return shape->getShapeType() == BOX_SHAPE_PROXYTYPE && AxisAligned(basis);
}

// Whether two bounds meet, or come within the touch slop of each other.
inline bool WithinSlop(const btDbvtVolume& a, const btDbvtVolume& b, btScalar slop = kTouchSlop) {
  btDbvtVolume grown = a;
  grown.Expand(btVector3(slop, slop, slop));
  return Intersect(grown, b);
}

// What two colliders' bounds in one frame tell without a shape test: 0 apart,
// 1 touching, -1 ask the shapes. Bounds hold their shapes, and an exact
// bound is its shape, so a shape inside an exact bound touches it. Triggers
// mostly hold what touches them whole, so few pairs need a shape test.
inline int ByBounds(bool exactA, const btDbvtVolume& a, bool exactB, const btDbvtVolume& b) {
  if (!WithinSlop(a, b)) return 0;
  if (exactA && exactB) return 1;
  if ((exactB && b.Contain(a)) || (exactA && a.Contain(b))) return 1;
  return -1;
}

// Starts fetching the first lines of an object, where a move or a carry reads
// its flags and its transform's local pose. Only its address is used: it may
// be dead (a fetch of anything is harmless).
inline void PrefetchObject(const void* go) {
  const char* at = static_cast<const char*>(go);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(at + 64 * line);
}

// The layers numbered above `layer`, one bit each.
inline uint32_t LaterLayers(int layer) { return layer >= LayerMatrix::kLayers - 1 ? 0u : ~0u << (layer + 1); }

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

// Bullet's broadphase corrupts its trees (double frees, runaway recursion) on
// bounds that are not finite or lie where a float no longer tells a unit
// apart. Content keeps well inside this. A collider outside it (a bad value set
// at run time) is left out, logged once, until it comes back: a member of a
// body stands for nothing in the body's bounds (kNowhere), and a lone collider
// or a body whose own pose is out of range stays out of Bullet's world.
constexpr btScalar kFarthest = 1e6f;

// Within kFarthest of the origin, and no side longer than half of it: Bullet
// also stops updating moving bounds whose diagonal reaches 1e6.
inline bool InRange(const btVector3& lo, const btVector3& hi) {
  bool ok = true;
  for (int i = 0; i < 3; ++i)
    ok = ok && std::isfinite(lo[i]) && std::isfinite(hi[i]) && std::fabs(lo[i]) <= kFarthest &&
         std::fabs(hi[i]) <= kFarthest && hi[i] - lo[i] <= kFarthest / 2;
  return ok;
}

// Bounds of a member out of range: inside out, so they meet nothing and add
// nothing to the bounds they are merged into (its body's stay usable).
inline const btDbvtVolume kNowhere = btDbvtVolume::FromMM(
    btVector3(kFarthest, kFarthest, kFarthest), -btVector3(kFarthest, kFarthest, kFarthest));

inline bool InsideOut(const btDbvtVolume& v) { return v.Mins().x() > v.Maxs().x(); }

// A leaf that still held a member gone nowhere would still meet things.
inline bool RefitLeaf(const btDbvtVolume& leaf, const btDbvtVolume& v) {
  return !leaf.Contain(v) || (InsideOut(v) && !InsideOut(leaf));
}
inline bool RefitLeaf(const btDbvtNode* leaf, const btDbvtVolume& v) { return RefitLeaf(leaf->volume, v); }

inline btTransform BodyPose(GameObject& root) {
  Transform& t = root.GetTransform();
  const Mat4& m =
      t.LocalToWorld();  // also leaves the cache clean, so ancestor moves are heard again
  return btTransform(ToBt(t.Rotation()), btVector3(m.m[12], m.m[13], m.m[14]));
}

// A collider's world pose (its centre offset applied) and its object's lossy scale.
inline btTransform ColliderPose(const Collider& c, GameObject& go, Vec3& scale) {
  const Mat4& m = go.GetTransform().LocalToWorld();
  scale = ScaleOf(m);
  btTransform pose(RotationOf(m), ToBt(m.TransformPoint(c.center)));
  scale = Abs(scale);
  return pose;
}
}  // namespace collision
using namespace collision;
}  // namespace engine
