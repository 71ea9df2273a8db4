#pragma once
// The private parts of CollisionScene, shared by its files in this folder and
// by engine/physics/CollisionScene.cpp; nothing outside physics includes it.
// Bullet stays here and in those files.
//
// What lives where:
//   CollisionScene.cpp     set-up, the layer matrix, counts
//   ShapeCache.h, Shapes.cpp  the shape cache (contact shapes built from
//                          collider fields, shared hulls, shape tests)
//   Broadphase.cpp         groups (a body, or a lone collider) in Bullet's
//                          broadphase, their members' trees, and Sync
//   Registration.cpp       colliders and bodies joining and leaving; colliders
//                          waiting for a partner layer
//   Moves.cpp              transform moves turned into pose updates
//   CarriedSubtrees.cpp    wobbling parts of a body carried by their bounds
//   BoundsTree.cpp         the tree of those parts' bounds, in arrays of its own
//   Detection.cpp          Detect: pairs from the broadphase tested collider by collider
//   TouchTable.h           touching pairs kept between steps, and their ends
//   TouchRecords.cpp       the scene confirming and ending them
//   Queries.cpp            sphere overlaps and the from-scratch check
// Contact callbacks are sent by PhysicsWorld (engine/physics/ContactDispatch.cpp).

#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/IdMap.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/collision/BoundsTree.h"
#include "engine/physics/collision/ScaleAnchor.h"
#include "engine/physics/collision/ShapeCache.h"
#include "engine/physics/collision/TouchTable.h"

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

struct LeafCollector final : btDbvt::ICollide {
  LeafCollector(std::vector<ColliderProxy*>& out, uint32_t layerMask) : out(out), mask(layerMask) {}
  void Process(const btDbvtNode* leaf) override;
  std::vector<ColliderProxy*>& out;
  uint32_t mask;  // only colliders of these layers
};

struct ObjectCollector final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<btCollisionObject*> out;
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

// A fixed shuffle (an LCG), so runs repeat exactly.
template <class T>
inline void Shuffle(std::vector<T>& v, uint32_t& state) {
  for (size_t i = v.size(); i > 1; --i) {
    state = 1664525u * state + 1013904223u;
    std::swap(v[i - 1], v[(state >> 8) % i]);
  }
}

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

// A pose in a body's frame with scale (and any skew) kept: a 3x3 map and an offset.
struct Affine {
  btMatrix3x3 m = btMatrix3x3::getIdentity();
  btVector3 t{0, 0, 0};
};

// `a` after `b`.
inline Affine Then(const Affine& a, const Affine& b) { return {a.m * b.m, a.m * b.t + a.t}; }

inline bool Invert(const Affine& a, Affine& out) {
  if (std::fabs(a.m.determinant()) < 1e-12f) return false;
  out.m = a.m.inverse();
  out.t = -(out.m * a.t);
  return true;
}

// The bounds of a box's image.
inline btDbvtVolume Map(const Affine& a, const btDbvtVolume& v) {
  return btDbvtVolume::FromCE(a.m * v.Center() + a.t, a.m.absolute() * v.Extents());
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

// An object's world matrix in the frame of a body at `body`.
inline Affine InBody(const btTransform& body, const Mat4& w) {
  const btMatrix3x3 world(w.m[0], w.m[4], w.m[8], w.m[1], w.m[5], w.m[9], w.m[2], w.m[6], w.m[10]);
  const btMatrix3x3 back = body.getBasis().transpose();
  return {back * world, back * (btVector3(w.m[12], w.m[13], w.m[14]) - body.getOrigin())};
}

}  // namespace collision
using namespace collision;

// A collider of a LazySubtree: its bounds in body space as the subtree was
// read, and whether they are its shape exactly (a lined-up box).
struct SubtreeMember {
  ColliderProxy* proxy;
  btDbvtVolume bound;
  bool exact;
  uint8_t layer;  // the proxy's; a subtree's members are kept in layer order
  uint32_t id;    // the proxy's, kept here so that a touch is confirmed without visiting it
};

// A subtree inside a body that moves as a whole relative to the body (a cone
// that wobbles, with its decorations). Its colliders leave the body's tree;
// one leaf for the subtree stands for them, holding their bounds as last
// read. Moving the subtree's root marks it stale instead of re-reading every
// collider below: the bounds are carried along by the root's move, and where
// something meets the subtree its colliders are answered by their carried
// bounds, and re-read only where those straddle the other collider's edge.
// Anything that changes the subtree's inside (a move below the root, a
// collider added or reshaped) settles it: re-read if stale, then forgotten,
// its colliders back in the body's tree. Subtrees never nest.
struct alignas(64) LazySubtree {
  // First, what every move of its root and every test against it read: a
  // step visits thousands of subtrees in no order, and those visits then
  // take one cache line each.
  CollisionGroup* body = nullptr;
  GameObject* go = nullptr;
  Ref<GameObject> object;          // tells a live root from a reused address
  Transform* parent = nullptr;     // the root's parent when it was read
  // The body's colliders in the subtree, with their bounds when it was read.
  std::vector<SubtreeMember> members;
  uint32_t layers = 0;  // its colliders' layers, one bit each (some may have left)
  bool any = false;     // it has colliders
  bool stale = false;   // its root moved since
  bool anyOut = false;  // a collider of it is out of range: re-read, never carried
  // Its colliders line up with its root, whose axes are square: then the
  // root's move carries their shapes exactly (see Carryable).
  bool carryable = false;
  Affine moved;                // stale: its root's move since it was read, as of the last sync
  Affine back;                 // inverse of the root's pose in body space then
  btDbvtVolume bound = kNoVolume;  // its colliders' bounds then, in body space
  btDbvtVolume leafVolume = kNoVolume;  // the leaf's bounds, read here without visiting it
  collision::BoundsTree::Leaf leaf = collision::BoundsTree::kNoLeaf;  // in the body's subtree tree
  // How many members lead with head's layer: past them, a test that pairs
  // with no later layer stops without reading the next member.
  uint32_t headRun = 0;
  size_t staleIndex = 0;       // in the body's stale list
  // members[0] again, when there are members: the one a test reads first (most
  // often the root's own collider), so that testing a subtree reads nothing
  // beyond it when the rest (its decorations) are of layers that do not pair.
  // Kept by KeepHead wherever members change.
  SubtreeMember head{};
  ScaleAnchor anchor;  // stale: for a move of its root's scale alone (see CarryStale)
};

inline void KeepHead(LazySubtree& lazy) {
  const std::vector<SubtreeMember>& members = lazy.members;
  lazy.headRun = 0;
  if (members.empty()) return;
  lazy.head = members.front();
  uint32_t run = 1;
  while (run < members.size() && members[run].layer == lazy.head.layer) ++run;
  lazy.headRun = run;
}

// Starts fetching the first `lines` cache lines of a subtree, for a visit a
// little later.
constexpr int kLazyLines = (sizeof(LazySubtree) + 63) / 64;
inline void PrefetchLazy(const LazySubtree* lazy, int lines = kLazyLines) {
  const char* at = reinterpret_cast<const char*>(lazy);
  for (int line = 0; line < lines; ++line) __builtin_prefetch(at + 64 * line);
}

// Starts fetching what a test of the subtree reads (see TestSubtrees).
inline void PrefetchForTest(const LazySubtree* lazy) {
  __builtin_prefetch(lazy);
  __builtin_prefetch(&lazy->moved);
  __builtin_prefetch(&lazy->head);
}

// A body's carried subtrees by root. Each step visits every wobbling one, so
// they are kept side by side in blocks rather than each allocated on its own
// among the decorations added since: spread over a heap of gigabytes, every
// visit would cost a cache and a page-table miss. Entries never move while
// they are stored; an erased one is reused.
class SubtreeStore {
 public:
  LazySubtree* Find(const GameObject* root) const {
    auto it = byRoot.find(const_cast<GameObject*>(root));
    return it == byRoot.end() ? nullptr : it->second;
  }
  /// The subtree of `root`, a fresh one if it had none.
  LazySubtree& operator[](GameObject* root) {
    LazySubtree*& slot = byRoot[root];
    if (!slot) slot = Take();
    return *slot;
  }
  void Erase(GameObject* root) {
    auto it = byRoot.find(root);
    if (it == byRoot.end()) return;
    *it->second = LazySubtree{};
    spare.push_back(it->second);
    byRoot.erase(it);
  }
  void Clear() {
    for (auto& [root, lazy] : byRoot) {
      *lazy = LazySubtree{};
      spare.push_back(lazy);
    }
    byRoot.clear();
  }
  bool Empty() const { return byRoot.empty(); }
  /// Calls f(lazy) for each subtree; f must not add or erase.
  template <class F>
  void ForEach(F&& f) {
    for (auto& [root, lazy] : byRoot) f(*lazy);
  }

 private:
  static constexpr size_t kBlock = 256;
  LazySubtree* Take() {
    if (spare.empty()) {
      blocks.push_back(std::make_unique<LazySubtree[]>(kBlock));
      for (size_t i = kBlock; i-- > 0;) spare.push_back(&blocks.back()[i]);
    }
    LazySubtree* lazy = spare.back();
    spare.pop_back();
    return lazy;
  }
  std::unordered_map<GameObject*, LazySubtree*> byRoot;
  std::vector<std::unique_ptr<LazySubtree[]>> blocks;
  std::vector<LazySubtree*> spare;  // taken from the back: the lowest address first
};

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
  // Touches this group takes part in (see Confirm).
  std::vector<TouchTable::Listing> touches;
  size_t staleTouches = 0;
};

// Colliders of layers that do not pair are left out before anything is tested.
inline void collision::LeafCollector::Process(const btDbvtNode* leaf) {
  auto* p = static_cast<ColliderProxy*>(leaf->data);
  if (mask & LayerMatrix::Bit(p->layer)) out.push_back(p);
}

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

// A world matrix worked out without filling the transform's cache: a stale
// root that stays uncached stays dirty, so the moves of its ancestors and its
// own wobbles stop there instead of walking its whole subtree each time.
inline Mat4 UncachedWorld(const Transform& t) {
  const Mat4 local = Mat4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
  return t.Parent() ? t.Parent()->LocalToWorld() * local : local;
}

// Whether a world matrix's axes are square to each other (no skew).
inline bool Square(const Mat4& m) {
  const btVector3 c[3] = {
      {m.m[0], m.m[1], m.m[2]}, {m.m[4], m.m[5], m.m[6]}, {m.m[8], m.m[9], m.m[10]}};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (c[i].dot(c[j]) * c[i].dot(c[j]) > 1e-8f * c[i].length2() * c[j].length2()) return false;
  return true;
}

// Whether a subtree's colliders keep the shapes its root's move gives them. A
// collider's shape is a box (or hull, ...) turned and scaled as its object
// is; moved with its root, it stays such a shape exactly when it lines up
// with the root and the root's axes stay square. Otherwise (a non-uniform
// scale above a turned collider skews it) the colliders are re-read instead.
inline bool Carryable(const LazySubtree& lazy, const Mat4& root) { return lazy.carryable && Square(root); }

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

// Whether a subtree's root is still where it was read: alive, active and
// under the same parent. Otherwise its bounds say nothing and it is re-read.
inline bool RootHolds(const LazySubtree& lazy) {
  const GameObject* root = lazy.go;
  return lazy.object.Get() == root && root->ActiveInHierarchy() &&
         lazy.parent == root->GetTransform().Parent();
}

inline bool LinedUp(const Mat4& root, const btTransform& body,
             const std::vector<SubtreeMember>& members) {
  if (!Square(root)) return false;
  for (const SubtreeMember& m : members)
    if (!LinesUp(root, body, *m.proxy)) return false;
  return true;
}

}  // namespace collision

struct CollisionScene::ObjectInfo {
  GameObject* object = nullptr;    // null: a free entry
  CollisionGroup* body = nullptr;  // the object is this body's root
  // Its colliders in the order they were added: the first here, the rest
  // along ColliderProxy::nextOnObject (most objects have one).
  ColliderProxy* colliders = nullptr;
  LazySubtree* lazy = nullptr;  // a subtree rooted here: a shortcut past its body's map
};

// The objects physics keeps something for (colliders, a body), each found
// through the world id and index it carries, without hashing: every moved
// transform asks here. Entries never move (a deque), freed ones are reused,
// and an object's stale index (from a world gone, an entry freed) simply
// fails to match.
class CollisionScene::ObjectTable {
 public:
  ObjectInfo* Find(const GameObject* go) {
    if (go->physicsWorld != id || go->physicsIndex >= entries.size()) return nullptr;
    ObjectInfo& info = entries[go->physicsIndex];
    return info.object == go ? &info : nullptr;
  }
  ObjectInfo& operator[](GameObject* go) {
    if (ObjectInfo* found = Find(go)) return *found;
    uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<uint32_t>(entries.size());
      entries.emplace_back();
    }
    go->physicsWorld = id;
    go->physicsIndex = index;
    entries[index].object = go;
    return entries[index];
  }
  /// Starts fetching the entry of `go`, for a Find soon after.
  void Prefetch(const GameObject& go) const {
    if (go.physicsWorld == id && go.physicsIndex < entries.size()) __builtin_prefetch(&entries[go.physicsIndex]);
  }
  /// `info` must be this table's entry for a live object.
  void Erase(ObjectInfo& info) {
    free.push_back(info.object->physicsIndex);
    info = ObjectInfo{};
  }
  void Clear() {
    entries.clear();
    free.clear();
  }

 private:
  static uint32_t NextId() {
    static uint32_t next = 0;
    return ++next;
  }
  const uint32_t id = NextId();
  std::deque<ObjectInfo> entries;
  std::vector<uint32_t> free;
};

// The broadphase's pair filter: a pair of groups is kept only if at least one
// is a body and some collider of one pairs with some collider of the other.
struct LayerFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    const auto* ga = static_cast<const CollisionGroup*>(
        static_cast<btCollisionObject*>(a->m_clientObject)->getUserPointer());
    const auto* gb = static_cast<const CollisionGroup*>(
        static_cast<btCollisionObject*>(b->m_clientObject)->getUserPointer());
    return (ga->body || gb->body) && (ga->layers & gb->pairsWith) != 0;
  }
};

// Bullet's pools of contact manifolds and pair algorithms, smaller than its
// default of 4 096 each: filling those touches about 4 MB at every start,
// while contacts here are tested a pair at a time and few are alive at once
// (a full pool falls back to the heap).
inline btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

// A direct move being taken in, with what was read of its object while it
// was in the cache, so that the object is visited once.
struct CollisionScene::Move {
  GameObject* go;
  Transform* parent;        // go's parent
  ObjectInfo* info;         // go's entry, or null (entries never move while moves are taken in)
  LazySubtree* lazy;        // the subtree the entry named then, to fetch ahead
  CollisionGroup* owner = nullptr;
  bool covered = false;     // an ancestor below its body moved too
};

// A body against a lone collider, as its test sees them: the collider in body
// space, and the body's subtrees whose leaves meet it as of the tree's version.
struct CollisionScene::LoneLookup {
  const CollisionGroup* body = nullptr;  // null: none made
  const CollisionGroup* lone = nullptr;
  btTransform local;
  btDbvtVolume bounds = kNoVolume;
  bool exact = false;
  uint64_t version = 0;
  std::vector<LazySubtree*> hits;
};

struct CollisionScene::State {
  LayerMatrix layers;
  LayerFilter filter;
  btDefaultCollisionConfiguration config{SmallPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  btSphereShape querySphere{1};
  btCollisionObject queryObject;
  ShapeCache shapes{dispatcher, world};

  ObjectTable objects;
  std::unordered_map<uint32_t, std::unique_ptr<CollisionGroup>> groups;
  IdMap<uint32_t, std::unique_ptr<ColliderProxy>> proxies;

  // Colliders of a layer that pairs with no layer present yet (a cream hat
  // while no topping exists) wait here, unregistered, with the id they were
  // given on arrival, so that ids keep the order colliders came in. The first
  // collider of a partner layer, or a query that may find them, registers
  // them first (see AddCollider).
  struct Waiting {
    Collider* collider;
    uint32_t id;
  };
  std::array<std::vector<Waiting>, LayerMatrix::kLayers> waiting;
  size_t waitingCount = 0;
  // Colliders of each layer, waiting or registered.
  std::array<uint32_t, LayerMatrix::kLayers> present{};

  TouchTable touches;

  std::vector<std::pair<Ref<GameObject>, bool>> pendingMoves;
  std::vector<uint32_t> syncQueue, pairQueue;

  uint32_t nextProxyId = 1, nextGroupId = 1;
  // Leaves of the broadphase's static tree when it was last rebuilt.
  int staticLeaves = 0;
  // Groups waiting to join Bullet's world, and the shuffle that joins them.
  std::vector<uint32_t> pendingAdds;
  uint32_t shuffleState = 12345;
  size_t lastSynced = 0, lastCandidates = 0;
  uint64_t syncs = 0;  // Syncs so far; Detect follows each at once

  // Scratch, kept to avoid allocations per step.
  std::vector<GameObject*> walk, staleRoots;
  std::vector<LazySubtree*> subtreeHits;
  LoneLookup lookups[3];  // a pair's, the next pair's, and one made on the spot
  // A pair that began touching in this Detect, lower id first (nothing is
  // unregistered within a Detect, so the proxies stay).
  struct Began {
    uint64_t key;
    ColliderProxy* first;
    ColliderProxy* second;
  };
  std::vector<Began> began;
  std::vector<Move> directs, covered;
  // A pair of groups Detect tests this step, keyed by their ids.
  struct PairToTest {
    uint64_t key;
    CollisionGroup* a;
    CollisionGroup* b;
  };
  std::vector<PairToTest> pairTests;
  std::vector<ColliderProxy*> candidates;
  btDbvtVolume query = kNoVolume;  // bounds the last Candidates call looked for
  btNodeStack nodeStack;

  void Candidates(CollisionGroup& body, const btCollisionShape* shape, const btTransform& local,
                  uint32_t layerMask);
};


namespace collision {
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
