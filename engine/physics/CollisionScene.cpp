#include "engine/physics/CollisionScene.h"

#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/IdMap.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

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

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Scale along each column of a world matrix (its object's lossy scale).
Vec3 ScaleOf(const Mat4& m) {
  auto len = [&](int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
  };
  return {len(0), len(1), len(2)};
}

// The rotation of a world matrix whose columns are the scaled axes. Bullet
// needs a true rotation: under skew (a non-uniform scale above a turned
// child) the axes are not square, so they are squared up here, x first.
btMatrix3x3 RotationOf(const Mat4& m) {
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
bool AxisAligned(const btMatrix3x3& m) {
  for (int r = 0; r < 3; ++r)
    if (std::fabs(m[r].x()) + std::fabs(m[r].y()) + std::fabs(m[r].z()) > 1 + 1e-5f) return false;
  return true;
}

// Whether a map (scale allowed) sends each axis onto an axis: then it carries
// an exact box bound onto the exact bound of the box's image.
bool KeepsAxes(const btMatrix3x3& m) {
  for (int r = 0; r < 3; ++r) {
    const btVector3 a = m[r].absolute();
    if (a.x() + a.y() + a.z() > a[a.maxAxis()] * (1 + 1e-5f)) return false;
  }
  return true;
}

// A box whose axes line up with its frame's is exactly its bounds there.
bool ExactBounds(const btCollisionShape* shape, const btMatrix3x3& basis) {
  return shape->getShapeType() == BOX_SHAPE_PROXYTYPE && AxisAligned(basis);
}

// Whether two bounds meet, or come within the touch slop of each other.
bool WithinSlop(const btDbvtVolume& a, const btDbvtVolume& b, btScalar slop = kTouchSlop) {
  btDbvtVolume grown = a;
  grown.Expand(btVector3(slop, slop, slop));
  return Intersect(grown, b);
}

// What two colliders' bounds in one frame tell without a shape test: 0 apart,
// 1 touching, -1 ask the shapes. Bounds hold their shapes, and an exact
// bound is its shape, so a shape inside an exact bound touches it. Triggers
// mostly hold what touches them whole, so few pairs need a shape test.
int ByBounds(bool exactA, const btDbvtVolume& a, bool exactB, const btDbvtVolume& b) {
  if (!WithinSlop(a, b)) return 0;
  if (exactA && exactB) return 1;
  if ((exactB && b.Contain(a)) || (exactA && a.Contain(b))) return 1;
  return -1;
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

// A body's colliders as the broadphase sees them: the bounds of the body's
// tree (body space) under the body's transform. Nothing but the broadphase
// ever asks this shape anything; contacts are tested per collider.
class BodyBounds final : public btCollisionShape {
 public:
  // `moving`: bounds that stand for colliders not re-read yet (see LazySubtree).
  BodyBounds(const btDbvt& tree, const btDbvt& moving) : tree(tree), moving(moving) {
    m_shapeType = CUSTOM_CONCAVE_SHAPE_TYPE;
  }

  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    if (!tree.m_root && !moving.m_root) {
      aabbMin = aabbMax = t.getOrigin();
      return;
    }
    btDbvtVolume v = tree.m_root ? tree.m_root->volume : moving.m_root->volume;
    if (tree.m_root && moving.m_root) Merge(v, moving.m_root->volume, v);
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
  const btDbvt& moving;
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

// A convex mesh's hull vertices and their bounds, shared by every collider of that mesh.
struct HullData {
  std::vector<btVector3> points;
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};
};
using Hull = std::shared_ptr<HullData>;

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
btVector3 BoxBase(Vec3 size) {
  return {std::max(std::fabs(size.x) * 0.5f, kMinExtent),
          std::max(std::fabs(size.y) * 0.5f, kMinExtent),
          std::max(std::fabs(size.z) * 0.5f, kMinExtent)};
}
btVector3 BoxScaled(const btVector3& base, Vec3 scale) {
  return {std::max(base.x() * scale.x, kMinExtent), std::max(base.y() * scale.y, kMinExtent),
          std::max(base.z() * scale.z, kMinExtent)};
}

// Inside its extents, and thinner than half the box.
btScalar BoxMargin(const btVector3& half) {
  return std::min(kBoxMargin, 0.5f * half[half.minAxis()]);
}

// Sizes a box at its (scaled) half extents, margin included, in place: a
// box's shape follows its object's scale without being built again.
void Resize(btBoxShape& box, const btVector3& half) {
  const btScalar margin = BoxMargin(half);
  box.setMargin(margin);
  box.setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
}

std::unique_ptr<btBoxShape> MakeBox(const btVector3& half) {
  auto box = std::make_unique<btBoxShape>(half);
  Resize(*box, half);
  return box;
}

// A box's bounds under a pose, worked out as Bullet does for a box of
// these half extents, so a box without a shape object gets the same answer.
btDbvtVolume BoxBoundsIn(const btVector3& half, const btTransform& t) {
  const btScalar margin = BoxMargin(half);
  const btVector3 m(margin, margin, margin);
  const btVector3 h = (half - m) + m;
  const btMatrix3x3 a = t.getBasis().absolute();
  const btVector3 extent(a[0].dot(h), a[1].dot(h), a[2].dot(h));
  return btDbvtVolume::FromMM(t.getOrigin() - extent, t.getOrigin() + extent);
}

// A fixed shuffle (an LCG), so runs repeat exactly.
template <class T>
void Shuffle(std::vector<T>& v, uint32_t& state) {
  for (size_t i = v.size(); i > 1; --i) {
    state = 1664525u * state + 1013904223u;
    std::swap(v[i - 1], v[(state >> 8) % i]);
  }
}

// Bullet's trees grow lopsided when leaves arrive in sorted order (a track
// laid out along z, a stack growing forward), and a lopsided tree makes every
// query linear. Rebuild once the changes since the last rebuild reach a
// quarter of the tree: O(log n) per new leaf, amortised.
void KeepBalanced(btDbvt& tree, size_t& changes) {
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
Affine Then(const Affine& a, const Affine& b) { return {a.m * b.m, a.m * b.t + a.t}; }

bool Invert(const Affine& a, Affine& out) {
  if (std::fabs(a.m.determinant()) < 1e-12f) return false;
  out.m = a.m.inverse();
  out.t = -(out.m * a.t);
  return true;
}

// The bounds of a box's image.
btDbvtVolume Map(const Affine& a, const btDbvtVolume& v) {
  return btDbvtVolume::FromCE(a.m * v.Center() + a.t, a.m.absolute() * v.Extents());
}

// An object's world matrix in the frame of a body at `body`.
Affine InBody(const btTransform& body, const Mat4& w) {
  const btMatrix3x3 world(w.m[0], w.m[4], w.m[8], w.m[1], w.m[5], w.m[9], w.m[2], w.m[6], w.m[10]);
  const btMatrix3x3 back = body.getBasis().transpose();
  return {back * world, back * (btVector3(w.m[12], w.m[13], w.m[14]) - body.getOrigin())};
}

}  // namespace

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
struct LazySubtree {
  CollisionGroup* body = nullptr;
  GameObject* go = nullptr;
  Ref<GameObject> object;          // tells a live root from a reused address
  Transform* parent = nullptr;     // the root's parent when it was read
  Affine back;                     // inverse of the root's pose in body space then
  btDbvtVolume bound = kNoVolume;  // its colliders' bounds then, in body space
  bool any = false;                // it has colliders
  bool stale = false;              // its root moved since
  // Its colliders line up with its root, whose axes are square: then the
  // root's move carries their shapes exactly (see Carryable).
  bool carryable = false;
  uint32_t layers = 0;         // its colliders' layers, one bit each (some may have left)
  Affine moved;                // stale: its root's move since it was read, as of the last sync
  btDbvtNode* leaf = nullptr;  // in the body's subtree tree
  size_t staleIndex = 0;       // in the body's stale list
  // The body's colliders in the subtree, with their bounds when it was read.
  std::vector<SubtreeMember> members;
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
  std::unordered_map<GameObject*, LazySubtree> lazy;  // by root
  std::vector<LazySubtree*> stale;                    // the stale ones
  std::vector<GameObject*> unplacedSubtrees;          // roots of subtrees without a leaf yet
  btDbvt subtrees;                                    // their bounds (carried), body space
  size_t subtreeInserts = 0;                          // since that tree was last rebuilt
  Vec3 scale{1, 1, 1};                                // body root's lossy scale at the last sync
  // Lone colliders:
  ColliderProxy* lone = nullptr;
  // Touches this group takes part in (see Confirm).
  std::vector<std::pair<uint64_t, uint32_t>> touches;  // key, serial
  size_t staleTouches = 0;
};

// Colliders of layers that do not pair are left out before anything is tested.
void LeafCollector::Process(const btDbvtNode* leaf) {
  auto* p = static_cast<ColliderProxy*>(leaf->data);
  if (mask & LayerMatrix::Bit(p->layer)) out.push_back(p);
}

namespace {
// A world matrix worked out without filling the transform's cache: a stale
// root that stays uncached stays dirty, so the moves of its ancestors and its
// own wobbles stop there instead of walking its whole subtree each time.
Mat4 UncachedWorld(const Transform& t) {
  const Mat4 local = Mat4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
  return t.Parent() ? t.Parent()->LocalToWorld() * local : local;
}

// Whether a world matrix's axes are square to each other (no skew).
bool Square(const Mat4& m) {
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
bool Carryable(const LazySubtree& lazy, const Mat4& root) { return lazy.carryable && Square(root); }

// Whether a collider's shape follows its object's scale axis by axis, as
// boxes and hulls do; spheres and capsules round up to the largest axis, so
// no move of their root carries their bounds.
bool ScalesAlongAxes(const ColliderProxy& p) {
  return p.box || p.hullShape || (p.shape && p.shape->getShapeType() == BOX_SHAPE_PROXYTYPE);
}

// Whether a collider (as last read) can be carried with a subtree's root: it
// scales along its axes and lines up with the root's.
bool LinesUp(const Mat4& root, const btTransform& body, const ColliderProxy& p) {
  return ScalesAlongAxes(p) &&
         AxisAligned(RotationOf(root).transpose() * body.getBasis() * p.local.getBasis());
}

// Whether a subtree's root is still where it was read: alive, active and
// under the same parent. Otherwise its bounds say nothing and it is re-read.
bool RootHolds(const LazySubtree& lazy) {
  const GameObject* root = lazy.go;
  return lazy.object.Get() == root && root->ActiveInHierarchy() &&
         lazy.parent == root->GetTransform().Parent();
}

bool LinedUp(const Mat4& root, const btTransform& body,
             const std::vector<SubtreeMember>& members) {
  if (!Square(root)) return false;
  for (const SubtreeMember& m : members)
    if (!LinesUp(root, body, *m.proxy)) return false;
  return true;
}

}  // namespace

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

struct CollisionScene::State {
  LayerMatrix layers;
  LayerFilter filter;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  btSphereShape querySphere{1};
  btCollisionObject queryObject;

  ObjectTable objects;
  std::unordered_map<uint32_t, std::unique_ptr<CollisionGroup>> groups;
  IdMap<uint32_t, std::unique_ptr<ColliderProxy>> proxies;

  // A touching collider pair, keyed by the two proxy ids. It is listed in the
  // touch lists of the groups it was last seen between (groupA, groupB); when
  // either of them is re-tested and the pair is not seen, it ends.
  struct Touch {
    uint32_t serial = 0;
    uint32_t groupA = 0, groupB = 0;
    uint32_t step = 0;  // last Detect that saw it (its low bits: only equality is asked)
  };
  IdMap<uint64_t, Touch> touches;

  std::vector<std::pair<Ref<GameObject>, bool>> pendingMoves;
  std::vector<uint32_t> syncQueue, pairQueue;
  struct HullEntry {
    unsigned generation = 0;
    Hull hull;  // empty points: the mesh has none
  };
  std::unordered_map<std::string, HullEntry> hulls;

  uint32_t nextProxyId = 1, nextGroupId = 1, nextSerial = 1;
  uint64_t step = 0;
  // Leaves of the broadphase's static tree when it was last rebuilt.
  int staticLeaves = 0;
  // Groups waiting to join Bullet's world, and the shuffle that joins them.
  std::vector<uint32_t> pendingAdds;
  uint32_t shuffleState = 12345;
  size_t lastSynced = 0, lastCandidates = 0;

  // Scratch, kept to avoid allocations per step.
  IdMap<uintptr_t, bool> movedDirect;  // filled and emptied within ProcessMoves
  std::vector<GameObject*> directs, walk, staleRoots;
  std::vector<LazySubtree*> subtreeHits;
  // A pair that began touching in this Detect, lower id first (nothing is
  // unregistered within a Detect, so the proxies stay).
  struct Began {
    uint64_t key;
    ColliderProxy* first;
    ColliderProxy* second;
  };
  std::vector<Began> began;
  struct Move {
    GameObject* go;
    CollisionGroup* owner;
    bool covered;  // an ancestor below its body moved too
  };
  std::vector<Move> moves;
  std::vector<ColliderProxy*> candidates;
  btDbvtVolume query = kNoVolume;  // bounds the last Candidates call looked for
  btNodeStack nodeStack;

  Hull HullFor(const std::string& mesh);
  std::unique_ptr<btCollisionShape> MakeShape(const Collider::Shape& d, Vec3 scale);
  const btCollisionShape* ShapeOf(const ColliderProxy& proxy, int slot);
  btBoxShape scratchBoxes[2] = {btBoxShape({1, 1, 1}), btBoxShape({1, 1, 1})};
  bool Touching(const btCollisionObject& a, const btCollisionShape* sa, const btTransform& ta,
                const btCollisionObject& b, const btCollisionShape* sb, const btTransform& tb,
                btScalar slop = kTouchSlop);
  // The same pair asked the same way round, lower collider id first: shape
  // tests are not exactly symmetric, and a pair on the edge of touching must
  // get one answer however it is reached.
  bool Touching(uint32_t idA, const btCollisionObject& a, const btCollisionShape* sa,
                const btTransform& ta, uint32_t idB, const btCollisionObject& b,
                const btCollisionShape* sb, const btTransform& tb, btScalar slop = kTouchSlop) {
    return idA < idB ? Touching(a, sa, ta, b, sb, tb, slop) : Touching(b, sb, tb, a, sa, ta, slop);
  }
  void Candidates(CollisionGroup& body, const btCollisionShape* shape, const btTransform& local,
                  uint32_t layerMask);
  static btDbvtVolume BoundsIn(const btCollisionShape* shape, const btTransform& local) {
    btVector3 lo, hi;
    shape->getAabb(local, lo, hi);
    return btDbvtVolume::FromMM(lo, hi);
  }
};

// --- Shapes -------------------------------------------------------------------

Hull CollisionScene::State::HullFor(const std::string& mesh) {
  HullEntry& e = hulls[mesh];
  const unsigned gen = MeshCollider::ProviderGeneration();
  if (e.hull && e.generation == gen) return e.hull->points.empty() ? nullptr : e.hull;
  e.generation = gen;
  e.hull = std::make_shared<HullData>();
  std::vector<Vec3> pts = MeshCollider::MeshPoints(mesh);
  if (!pts.empty()) {
    btConvexHullComputer computer;
    computer.compute(&pts[0].x, static_cast<int>(sizeof(Vec3)), static_cast<int>(pts.size()), 0, 0);
    std::vector<btVector3>& out = e.hull->points;
    for (int i = 0; i < computer.vertices.size(); ++i) out.push_back(computer.vertices[i]);
    if (!out.empty()) {
      e.hull->lo = e.hull->hi = out[0];
      for (const btVector3& p : out) {
        e.hull->lo.setMin(p);
        e.hull->hi.setMax(p);
      }
    }
  }
  if (e.hull->points.empty()) {
    Log::Warning("MeshCollider: no points for mesh '", mesh, "'; using a unit box");
    return nullptr;
  }
  return e.hull;
}

std::unique_ptr<btCollisionShape> CollisionScene::State::MakeShape(const Collider::Shape& d,
                                                                   Vec3 scale) {
  // Built at the unscaled size and scaled, so a scale change can be made in place.
  auto box = [&](Vec3 size) {
    return std::unique_ptr<btCollisionShape>(MakeBox(BoxScaled(BoxBase(size), scale)));
  };
  switch (d.kind) {
    case Collider::Shape::Kind::Box:
      return box(d.size);
    case Collider::Shape::Kind::Sphere: {
      float r = std::fabs(d.radius) * std::max({scale.x, scale.y, scale.z});
      return std::make_unique<btSphereShape>(std::max(r, kMinExtent));
    }
    case Collider::Shape::Kind::Capsule: {
      const int axis = std::clamp(d.axis, 0, 2);
      const float s[3] = {scale.x, scale.y, scale.z};
      const float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float r = std::max(std::fabs(d.radius) * radial, kMinExtent);
      const float cylinder = std::max(0.f, std::fabs(d.height) * s[axis] - 2 * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case Collider::Shape::Kind::ConvexMesh: {
      Hull hull = HullFor(d.mesh);
      if (!hull) return box({1, 1, 1});
      return std::make_unique<HullShape>(std::move(hull), ToBt(scale));
    }
  }
  return box({1, 1, 1});
}

// The collider's fields are read as they are now: when it is switched on,
// after ShapeChanged, and when a scale change needs a new shape.
bool CollisionScene::EnsureShape(ColliderProxy& proxy, Vec3 scale, bool needObject) {
  std::optional<Collider::Shape> desc;
  if (proxy.shapeStale) {
    desc = proxy.collider->GetShape();
    proxy.box = desc->kind == Collider::Shape::Kind::Box;
    proxy.boxBase = BoxBase(desc->size);
    proxy.shape.reset();
    proxy.hullShape = nullptr;
    proxy.shapeStale = false;
  } else if (scale == proxy.scale && (proxy.shape || (proxy.box && !needObject))) {
    return false;
  }
  proxy.scale = scale;
  if (proxy.box) {
    proxy.boxHalf = BoxScaled(proxy.boxBase, scale);
    if (proxy.shape)
      Resize(*static_cast<btBoxShape*>(proxy.shape.get()), proxy.boxHalf);
    else if (needObject)
      proxy.shape = MakeBox(proxy.boxHalf);
    return true;
  }
  // Scale tweens change shapes every step: hulls rescale in place.
  if (proxy.hullShape) {
    proxy.hullShape->SetScale(ToBt(scale));
    return true;
  }
  proxy.shape = s->MakeShape(desc ? *desc : proxy.collider->GetShape(), scale);
  proxy.hullShape = dynamic_cast<HullShape*>(proxy.shape.get());
  return true;
}

// A collider's shape for a shape test: its own, or for a box without one a
// scratch box of its size (`slot` 0 or 1, so two can be asked at once).
const btCollisionShape* CollisionScene::State::ShapeOf(const ColliderProxy& proxy, int slot) {
  if (proxy.shape) return proxy.shape.get();
  Resize(scratchBoxes[slot], proxy.boxHalf);
  return &scratchBoxes[slot];
}

bool CollisionScene::State::Touching(const btCollisionObject& a, const btCollisionShape* sa,
                                     const btTransform& ta, const btCollisionObject& b,
                                     const btCollisionShape* sb, const btTransform& tb,
                                     btScalar slop) {
  // Two boxes lined up with each other touch where their bounds in one's
  // frame do: exactly, with no rounding at the corners.
  if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE && sb->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btTransform rel = ta.inverseTimes(tb);
    if (AxisAligned(rel.getBasis()))
      return WithinSlop(BoundsIn(sa, btTransform::getIdentity()), BoundsIn(sb, rel), slop);
  }
  // All our shapes are convex: a distance query between their cores (without
  // margins) answers "touching?" without the penetration depth a contact needs.
  const auto* ca = static_cast<const btConvexShape*>(sa);
  const auto* cb = static_cast<const btConvexShape*>(sb);
  const btScalar reach = ca->getMargin() + cb->getMargin() + slop;
  btGjkEpaSolver2::sResults r;
  if (btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), r)) {
    // GJK's distance is that of two points on the shapes, so never too short,
    // but it can stop a few centimetres too long (a thin hull under an uneven
    // scale, turned): runs from other starts settle a near miss.
    if (r.distance <= reach) return true;
    if (r.distance > reach + kNearMiss) return false;
    const btVector3 starts[] = {r.witnesses[1] - r.witnesses[0], {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const btVector3& start : starts) {
      btGjkEpaSolver2::sResults again;
      if (btGjkEpaSolver2::Distance(ca, ta, cb, tb, start, again)) {
        if (again.distance <= reach) return true;
      } else if (again.status == btGjkEpaSolver2::sResults::Penetrating) {
        return true;
      }
    }
    return false;
  }
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
  // A degenerate case for the distance query: ask for contact points instead.
  btCollisionObjectWrapper wa(nullptr, sa, &a, ta, -1, -1);
  btCollisionObjectWrapper wb(nullptr, sb, &b, tb, -1, -1);
  btCollisionAlgorithm* algorithm =
      dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!algorithm) return false;
  TouchResult result(&wa, &wb, slop);
  algorithm->processCollision(&wa, &wb, world.getDispatchInfo(), &result);
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return result.touching;
}

// Members of `body` of the layers in `layerMask` whose leaves meet `shape`
// placed at `local` in body space.
void CollisionScene::State::Candidates(CollisionGroup& body, const btCollisionShape* shape,
                                       const btTransform& local, uint32_t layerMask) {
  candidates.clear();
  if (!body.tree.m_root) return;
  btVector3 lo, hi;
  shape->getAabb(local, lo, hi);
  query = btDbvtVolume::FromMM(lo, hi);
  LeafCollector collect(candidates, layerMask);
  body.tree.collideTVNoStackAlloc(body.tree.m_root, query, nodeStack, collect);
  lastCandidates += candidates.size();
}

// --- Set-up -------------------------------------------------------------------

CollisionScene::CollisionScene() : s(std::make_unique<State>()) {
  // Fixed thresholds: the relative ones would ask a body's whole bounds.
  s->dispatcher.setDispatcherFlags(0);
  s->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&s->filter);
  s->world.setForceUpdateAllAabbs(false);
  s->queryObject.setCollisionShape(&s->querySphere);
  s->queryObject.setActivationState(DISABLE_DEACTIVATION);
}

CollisionScene::~CollisionScene() { DetachAll(); }

void CollisionScene::DetachAll() {
  for (auto& [id, g] : s->groups) {
    if (g->inWorld) s->world.removeCollisionObject(&g->object);
    if (g->body) {
      g->root->GetTransform().watched = false;
    }
  }
  s->proxies.ForEach([](uint32_t, std::unique_ptr<ColliderProxy>& p) {
    p->collider->scene = nullptr;
    p->collider->proxy = nullptr;
  });
  s->groups.clear();
  s->proxies.Clear();
  s->objects.Clear();
  s->touches.Clear();
  s->pendingMoves.clear();
  s->syncQueue.clear();
  s->pairQueue.clear();
  s->pendingAdds.clear();
}

bool CollisionScene::SetLayers(const LayerMatrix& layers) {
  if (s->proxies.Size() != 0) return false;
  s->layers = layers;
  return true;
}

const LayerMatrix& CollisionScene::Layers() const { return s->layers; }

size_t CollisionScene::ColliderCount() const { return s->proxies.Size(); }
size_t CollisionScene::TouchCount() const { return s->touches.Size(); }
size_t CollisionScene::LastSyncCount() const { return s->lastSynced; }
size_t CollisionScene::LastCandidates() const { return s->lastCandidates; }

// --- Groups -------------------------------------------------------------------

CollisionGroup& CollisionScene::NewGroup(Rigidbody* body, GameObject& root) {
  auto owned = std::make_unique<CollisionGroup>();
  CollisionGroup& g = *owned;
  g.id = s->nextGroupId++;
  g.body = body;
  g.root = &root;
  g.object.setUserPointer(&g);
  // Nothing here sleeps: Bullet skips pairs of inactive objects.
  g.object.setActivationState(DISABLE_DEACTIVATION);
  if (body) {
    g.bounds = std::make_unique<BodyBounds>(g.tree, g.subtrees);
    g.object.setCollisionShape(g.bounds.get());
  }
  s->groups.emplace(g.id, std::move(owned));
  return g;
}

CollisionGroup* CollisionScene::FindGroup(uint32_t id) const {
  auto it = s->groups.find(id);
  return it == s->groups.end() ? nullptr : it->second.get();
}

void CollisionScene::DeleteGroup(CollisionGroup& g) {
  RemoveFromWorld(g);
  EraseTouches(g);
  s->groups.erase(g.id);  // queues hold ids, so nothing dangles
}

void CollisionScene::AddToWorld(CollisionGroup& g) {
  if (g.wanted) return;
  g.wanted = true;
  if (!g.inWorld) s->pendingAdds.push_back(g.id);
}

void CollisionScene::RemoveFromWorld(CollisionGroup& g) {
  g.wanted = false;
  if (!g.inWorld) return;
  s->world.removeCollisionObject(&g.object);
  g.inWorld = false;
}

// Bullet's trees take leaves one at a time, and leaves that arrive in order
// along a line (a level's machines, front to back) make a lopsided tree whose
// every query is linear. Groups that joined since the last Sync enter in a
// shuffled order instead (and so do a body's new colliders, see SyncGroup).
void CollisionScene::FlushAdds() {
  std::vector<uint32_t>& ids = s->pendingAdds;
  Shuffle(ids, s->shuffleState);
  for (uint32_t id : ids) {
    CollisionGroup* g = FindGroup(id);
    if (!g || !g->wanted || g->inWorld) continue;
    g->object.setWorldTransform(g->world);
    // Which pairs it takes part in is LayerFilter's to say.
    s->world.addCollisionObject(&g->object);
    g->inWorld = true;
  }
  ids.clear();
}

namespace {
btTransform BodyPose(GameObject& root) {
  Transform& t = root.GetTransform();
  const Mat4& m =
      t.LocalToWorld();  // also leaves the cache clean, so ancestor moves are heard again
  return btTransform(ToBt(t.Rotation()), btVector3(m.m[12], m.m[13], m.m[14]));
}

// A collider's world pose (its centre offset applied) and its object's lossy scale.
btTransform ColliderPose(const Collider& c, GameObject& go, Vec3& scale) {
  const Mat4& m = go.GetTransform().LocalToWorld();
  scale = ScaleOf(m);
  btTransform pose(RotationOf(m), ToBt(m.TransformPoint(c.center)));
  scale = Abs(scale);
  return pose;
}

// Members' leaves are this much larger than their shapes, so a collider that
// wobbles (a scale tween) seldom moves its leaf.
btDbvtVolume Fattened(const btDbvtVolume& v) {
  btDbvtVolume fat = v;
  const btVector3 e = v.Extents();
  const btScalar m = 0.25f * std::max({e.x(), e.y(), e.z()});
  fat.Expand(btVector3(m, m, m));
  return fat;
}
}  // namespace

void CollisionScene::AddMember(CollisionGroup& g, ColliderProxy& p) {
  p.group = &g;
  const uint32_t bit = LayerMatrix::Bit(p.layer), mask = s->layers.Mask(p.layer);
  if ((g.layers & bit) != bit || (g.pairsWith & mask) != mask) {
    g.layers |= bit;
    g.pairsWith |= mask;
    g.refilter = g.inWorld;
  }
  p.memberIndex = static_cast<uint32_t>(g.members.size());
  g.members.push_back(&p);
  // A subtree above it takes it in (a decoration put on a wobbling cone);
  // otherwise subtrees above carry bounds that do not hold it.
  LazySubtree* holder = LazyAbove(g, *p.object, true);
  if (!holder || !JoinSubtree(g, *holder, p)) {
    SettleAbove(g, *p.object, true);
    UpdateMember(g, p, BodyPose(*g.root));
    g.unplaced.push_back(&p);
  }
  AddToWorld(g);
  QueueSync(g);
}

void CollisionScene::RemoveMember(CollisionGroup& g, ColliderProxy& p) {
  LeaveSubtree(p);
  if (p.leaf) {
    g.tree.remove(p.leaf);
  } else {
    g.unplaced.erase(std::remove(g.unplaced.begin(), g.unplaced.end(), &p), g.unplaced.end());
  }
  p.leaf = nullptr;
  ColliderProxy* last = g.members.back();
  g.members[p.memberIndex] = last;
  last->memberIndex = p.memberIndex;
  g.members.pop_back();
  if (p.queued) {
    g.moved.erase(std::remove(g.moved.begin(), g.moved.end(), &p), g.moved.end());
    p.queued = false;
  }
  p.group = nullptr;
  // An empty body has no bounds; it leaves the broadphase until a collider joins.
  if (g.members.empty()) {
    RemoveFromWorld(g);
    g.layers = g.pairsWith = 0;
  }
  QueueSync(g);
}

void CollisionScene::MakeLone(ColliderProxy& p) {
  CollisionGroup& g = NewGroup(nullptr, *p.object);
  g.lone = &p;
  p.group = &g;
  g.layers = LayerMatrix::Bit(p.layer);
  g.pairsWith = s->layers.Mask(p.layer);
  UpdateLone(g);
  AddToWorld(g);
  QueueSync(g);
}

void CollisionScene::UpdateMember(CollisionGroup& g, ColliderProxy& p, const btTransform& body) {
  Vec3 scale;
  const btTransform pose = ColliderPose(*p.collider, *p.object, scale);
  p.local = body.inverseTimes(pose);
  EnsureShape(p, scale, false);
  if (p.box) {
    p.exact = AxisAligned(p.local.getBasis());
    p.volume = BoxBoundsIn(p.boxHalf, p.local);
  } else {
    p.exact = ExactBounds(p.shape.get(), p.local.getBasis());
    p.volume = State::BoundsIn(p.shape.get(), p.local);
  }
  // Re-inserting a moved leaf from the root lands it next to its neighbours,
  // so moves do not unbalance the tree; only new leaves count (see KeepBalanced).
  if (p.leaf && !p.leaf->volume.Contain(p.volume)) {
    btDbvtVolume fat = Fattened(p.volume);
    g.tree.update(p.leaf, fat);
  }
}

void CollisionScene::UpdateLone(CollisionGroup& g) {
  ColliderProxy& p = *g.lone;
  Vec3 scale;
  g.world = ColliderPose(*p.collider, *p.object, scale);
  EnsureShape(p, scale, true);
  if (g.object.getCollisionShape() != p.shape.get()) g.object.setCollisionShape(p.shape.get());
  g.object.setWorldTransform(g.world);
}

void CollisionScene::QueueSync(CollisionGroup& g) {
  if (g.queued) return;
  g.queued = true;
  s->syncQueue.push_back(g.id);
}

void CollisionScene::QueueMember(ColliderProxy& p) {
  if (!p.queued) {
    p.queued = true;
    p.group->moved.push_back(&p);
  }
  QueueSync(*p.group);
}

// Puts new (and returning) members into the body's tree. They often arrive in
// order (a stack growing forward); shuffled they keep the tree balanced.
void CollisionScene::PlaceUnplaced(CollisionGroup& g) {
  Shuffle(g.unplaced, s->shuffleState);
  for (ColliderProxy* p : g.unplaced) {
    if (p->group != &g || p->lazy || p->leaf) continue;
    p->leaf = g.tree.insert(Fattened(p->volume), p);
    ++g.treeChanges;
  }
  g.unplaced.clear();
  KeepBalanced(g.tree, g.treeChanges);
}

void CollisionScene::SyncGroup(CollisionGroup& g) {
  ++s->lastSynced;
  if (g.body) {
    g.world = BodyPose(*g.root);
    const Vec3 scale = ScaleOf(g.root->GetTransform().LocalToWorld());
    // The body's own scale reaches every member's shape and place in body space.
    const bool rescan = scale != g.scale;
    g.scale = scale;
    if (rescan) ForgetAll(g);
    for (ColliderProxy* p : rescan ? g.members : g.moved) UpdateMember(g, *p, g.world);
    for (ColliderProxy* p : g.moved) p->queued = false;
    g.moved.clear();
    PlaceUnplaced(g);
    CarryStale(g);
    if (g.refilter) {
      // Bullet looks for new pairs only where bounds begin to meet: a body whose
      // layers grew joins the broadphase again (at the end of this Sync).
      g.refilter = false;
      if (g.inWorld) {
        s->world.removeCollisionObject(&g.object);
        g.inWorld = false;
        s->pendingAdds.push_back(g.id);
      }
    }
    if (g.inWorld) {
      g.object.setWorldTransform(g.world);
      s->world.updateSingleAabb(&g.object);
    }
  } else {
    UpdateLone(g);
    if (g.inWorld) s->world.updateSingleAabb(&g.object);
  }
  if (!g.pairsDirty) {
    g.pairsDirty = true;
    s->pairQueue.push_back(g.id);
  }
}

// --- Registration ---------------------------------------------------------------

CollisionGroup* CollisionScene::OwnerAbove(GameObject& go, bool includeSelf) {
  Transform* t = includeSelf ? &go.GetTransform() : go.GetTransform().Parent();
  for (; t; t = t->Parent()) {
    ObjectInfo* info = s->objects.Find(&t->GetGameObject());
    if (info && info->body) return info->body;
  }
  return nullptr;
}

void CollisionScene::AddCollider(Collider& c) {
  if (c.proxy) return;
  auto owned = std::make_unique<ColliderProxy>();
  ColliderProxy& p = *owned;
  p.id = s->nextProxyId++;
  p.collider = &c;
  if (!LayerMatrix::Valid(c.layer))
    Log::Warning(c.GetGameObject().Path(), ": collider layer ", c.layer, " is not 0 to 31; using 0");
  p.layer = static_cast<uint8_t>(LayerMatrix::Valid(c.layer) ? c.layer : 0);
  p.object = &c.GetGameObject();
  *s->proxies.TryEmplace(p.id).first = std::move(owned);
  c.scene = this;
  c.proxy = &p;
  ColliderProxy** last = &s->objects[p.object].colliders;
  while (*last) last = &(*last)->nextOnObject;
  *last = &p;
  Place(p, OwnerAbove(*p.object, true));
}

void CollisionScene::RemoveCollider(Collider& c) {
  if (c.proxy) Unregister(*c.proxy);
}

void CollisionScene::Unregister(ColliderProxy& p) {
  Collider& c = *p.collider;
  Detach(p);
  if (ObjectInfo* info = s->objects.Find(p.object)) {
    for (ColliderProxy** link = &info->colliders; *link; link = &(*link)->nextOnObject)
      if (*link == &p) {
        *link = p.nextOnObject;
        break;
      }
    p.nextOnObject = nullptr;
    Prune(*p.object);
  }
  c.scene = nullptr;
  c.proxy = nullptr;
  s->proxies.Erase(p.id);
}

void CollisionScene::RefreshCollider(Collider& c) {
  ColliderProxy* p = c.proxy;
  if (!p || !p->group) return;
  p->shapeStale = true;
  if (p->group->body) {
    SettleAbove(*p->group, *p->object, true);
    QueueMember(*p);
  } else {
    QueueSync(*p->group);
  }
}

void CollisionScene::Prune(GameObject& go) {
  ObjectInfo* info = s->objects.Find(&go);
  if (info && !info->body && !info->colliders) s->objects.Erase(*info);
}

void CollisionScene::Place(ColliderProxy& p, CollisionGroup* owner) {
  if (owner) {
    if (p.group == owner) {
      QueueMember(p);
      return;
    }
    if (p.group) Detach(p);
    AddMember(*owner, p);
  } else {
    if (p.group && !p.group->body) {
      QueueSync(*p.group);
      return;
    }
    if (p.group) Detach(p);
    MakeLone(p);
  }
}

void CollisionScene::Detach(ColliderProxy& p) {
  CollisionGroup* g = p.group;
  if (!g) return;
  if (g->body) {
    RemoveMember(*g, p);
  } else {
    p.group = nullptr;
    DeleteGroup(*g);
  }
}

void CollisionScene::AddBody(Rigidbody& body) {
  GameObject& go = body.GetGameObject();
  ObjectInfo& info = s->objects[&go];
  if (info.body) {
    Log::Warning(go.Path(), ": a second Rigidbody on one object is ignored");
    return;
  }
  CollisionGroup& g = NewGroup(&body, go);
  info.body = &g;
  // Moves of the body's ancestors must reach it.
  go.GetTransform().watched = true;
  g.world = BodyPose(go);
  g.scale = ScaleOf(go.GetTransform().LocalToWorld());
  CollisionGroup* outer = OwnerAbove(go, false);
  Walk(go, &g);
  // The subtree was the outer body's; its colliders have all moved here.
  if (outer) Forget(*outer, go);
  QueueSync(g);
}

void CollisionScene::RemoveBody(Rigidbody& body) {
  GameObject& go = body.GetGameObject();
  ObjectInfo* info = s->objects.Find(&go);
  if (!info || !info->body || info->body->body != &body) return;
  CollisionGroup& g = *info->body;
  info->body = nullptr;
  go.GetTransform().watched = false;
  DropSubtrees(g);  // every collider is placed afresh
  std::vector<ColliderProxy*> members = g.members;
  for (ColliderProxy* p : members) RemoveMember(g, *p);
  DeleteGroup(g);
  Prune(go);
  for (ColliderProxy* p : members) {
    // Colliders that are being switched off with the body (its object was
    // deactivated or destroyed) leave now rather than stand alone for a moment.
    if (!p->collider->IsActiveAndEnabled()) {
      Unregister(*p);
    } else {
      Place(*p, OwnerAbove(*p->object, true));
    }
  }
}

Rigidbody* CollisionScene::BodyOf(const Collider& c) const {
  return c.proxy && c.proxy->group ? c.proxy->group->body : nullptr;
}

// --- Moves ----------------------------------------------------------------------

void CollisionScene::QueueMove(GameObject& go, bool direct) {
  s->pendingMoves.emplace_back(&go, direct);
}

void CollisionScene::ProcessMoves() {
  if (s->pendingMoves.empty()) return;
  s->directs.clear();
  for (auto& [ref, direct] : s->pendingMoves) {
    GameObject* go = ref.Get();
    // Inactive objects hold nothing registered; activation re-reads their poses.
    if (!go || go->IsDestroyed() || !go->ActiveInHierarchy()) continue;
    if (direct) {
      if (s->movedDirect.TryEmplace(reinterpret_cast<uintptr_t>(go)).second) s->directs.push_back(go);
    } else if (ObjectInfo* info = s->objects.Find(go); info && info->body) {
      QueueSync(*info->body);
    }
  }
  s->pendingMoves.clear();
  // A move whose ancestor (below its body) moved too is covered by it: it is
  // read into that ancestor's subtree once the ancestor has been taken in.
  std::vector<State::Move>& moves = s->moves;
  moves.clear();
  for (GameObject* go : s->directs) {
    if (ObjectInfo* info = s->objects.Find(go); info && info->body) {
      // A body root: its colliders keep their places in body space.
      QueueSync(*info->body);
      continue;
    }
    State::Move m{go, nullptr, false};
    for (Transform* t = go->GetTransform().Parent(); t; t = t->Parent()) {
      GameObject& up = t->GetGameObject();
      ObjectInfo* upInfo = s->objects.Find(&up);
      if (upInfo && upInfo->body) {
        m.owner = upInfo->body;
        break;
      }
      if (!m.covered && s->movedDirect.Find(reinterpret_cast<uintptr_t>(&up))) m.covered = true;
    }
    moves.push_back(m);
  }
  for (GameObject* go : s->directs) s->movedDirect.Erase(reinterpret_cast<uintptr_t>(go));
  // Moves inside a part that moved too come after it, so that they are read
  // into it as it now stands.
  for (const State::Move& m : moves)
    if (!m.covered) ProcessDirect(*m.go, m.owner);
  for (const State::Move& m : moves)
    if (m.covered) ProcessDirect(*m.go, m.owner);
}

void CollisionScene::ProcessDirect(GameObject& go, CollisionGroup* owner) {
  if (!owner) {
    Walk(go, nullptr);
    return;
  }
  // A move inside a subtree is read into it; otherwise the subtrees above no
  // longer hold this one where their bounds say.
  if (LazySubtree* holder = LazyAbove(*owner, go, false); holder && RejoinBelow(*owner, *holder, go))
    return;
  SettleAbove(*owner, go, false);
  LazySubtree* lazy = FindLazy(*owner, go);
  if (lazy && lazy->parent == go.GetTransform().Parent()) {
    if (!lazy->stale) {
      lazy->stale = true;
      lazy->staleIndex = owner->stale.size();
      owner->stale.push_back(lazy);
    }
    QueueSync(*owner);
    return;
  }
  Walk(go, owner);
}

// Re-reads every collider in `root`'s subtree that belongs to `owner` (or to no
// body when null): joins it to the right group and places it. Other bodies'
// subtrees are their own frames and are only queued for a sync. Inside a
// body, the subtree is remembered (see LazySubtree) so that its next moves
// are cheap.
void CollisionScene::Walk(GameObject& root, CollisionGroup* owner) {
  std::vector<GameObject*>& stack = s->walk;
  stack.clear();
  stack.push_back(&root);
  const btTransform body = owner ? BodyPose(*owner->root) : btTransform::getIdentity();
  btDbvtVolume bound = kNoVolume;
  bool any = false;
  std::vector<SubtreeMember> members;
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (ObjectInfo* found = s->objects.Find(go)) {
      ObjectInfo& info = *found;
      if (info.body && info.body != owner) {
        QueueSync(*info.body);
        continue;
      }
      // Place may add and remove groups but never changes this object's list.
      for (ColliderProxy* next = info.colliders; next;) {
        ColliderProxy& p = *next;
        next = p.nextOnObject;
        if (owner && p.group == owner) {
          // Read afresh here, it no longer belongs to a subtree read earlier
          // (one it was moved out of keeps only bounds that still hold it).
          LeaveSubtree(p);
          UpdateMember(*owner, p, body);
          if (!p.leaf) owner->unplaced.push_back(&p);
        } else {
          Place(p, owner);
        }
        if (owner && p.group == owner) {
          if (any)
            Merge(bound, p.volume, bound);
          else
            bound = p.volume;
          any = true;
          members.push_back({&p, p.volume, p.exact, p.layer, p.id});
        }
      }
    }
    // This walk reads the subtrees below afresh.
    if (owner && go != &root) Forget(*owner, *go);
    for (Transform* c : go->GetTransform().Children())
      if (c->GetGameObject().ActiveInHierarchy()) stack.push_back(&c->GetGameObject());
  }
  if (!owner) return;
  QueueSync(*owner);
  if (&root == owner->root || members.empty()) return;
  Forget(*owner, root);
  Affine back;
  if (!Invert(InBody(body, root.GetTransform().LocalToWorld()), back)) return;
  LazySubtree& lazy = owner->lazy[&root];
  lazy.body = owner;
  if (ObjectInfo* info = s->objects.Find(&root)) info->lazy = &lazy;
  lazy.go = &root;
  lazy.object = &root;
  lazy.parent = root.GetTransform().Parent();
  lazy.back = back;
  lazy.bound = bound;
  lazy.any = any;
  // In layer order, so that a test skips the layers it does not pair with at once.
  std::stable_sort(members.begin(), members.end(),
                   [](const SubtreeMember& x, const SubtreeMember& y) { return x.layer < y.layer; });
  lazy.layers = 0;
  for (const SubtreeMember& m : members) lazy.layers |= LayerMatrix::Bit(m.layer);
  lazy.members = std::move(members);
  lazy.carryable = LinedUp(root.GetTransform().LocalToWorld(), body, lazy.members);
  // Its colliders leave the body's tree; the subtree's leaf stands for them.
  for (SubtreeMember& m : lazy.members) {
    ColliderProxy* p = m.proxy;
    if (p->leaf) owner->tree.remove(p->leaf);
    p->leaf = nullptr;
    p->lazy = &lazy;
  }
  owner->unplacedSubtrees.push_back(&root);
}

// --- Lazy subtrees --------------------------------------------------------------

LazySubtree* CollisionScene::FindLazy(CollisionGroup& body, GameObject& go) {
  if (ObjectInfo* info = s->objects.Find(&go); info && info->lazy && info->lazy->body == &body)
    return info->lazy;
  auto it = body.lazy.find(&go);
  if (it == body.lazy.end()) return nullptr;
  if (it->second.object.Get() != &go) {
    // The address of a dead root: a stranger's.
    Forget(body, go);
    return nullptr;
  }
  return &it->second;
}

// A subtree about to go: its root's shortcut to it goes first. A dead root's
// entry was cleared when its colliders left, so only a live one is asked.
void CollisionScene::Uncache(LazySubtree& lazy) {
  if (lazy.object.Get() != lazy.go) return;
  if (ObjectInfo* info = s->objects.Find(lazy.go); info && info->lazy == &lazy) info->lazy = nullptr;
}

LazySubtree* CollisionScene::LazyAbove(CollisionGroup& body, GameObject& go, bool includeSelf) {
  if (body.lazy.empty()) return nullptr;
  Transform* t = includeSelf ? &go.GetTransform() : go.GetTransform().Parent();
  for (; t && &t->GetGameObject() != body.root; t = t->Parent())
    if (LazySubtree* lazy = FindLazy(body, t->GetGameObject())) return lazy;
  return nullptr;
}

// Reads `p` afresh into `lazy`, a subtree that holds its object. Its bounds go
// back through the root's move since the subtree was read, so the subtree's
// other colliders are not read again. False when the subtree cannot take it
// (its root died, went inactive, changed parent or collapsed); then nothing
// has changed.
bool CollisionScene::JoinSubtree(CollisionGroup& body, LazySubtree& lazy, ColliderProxy& p) {
  if (!RootHolds(lazy)) return false;
  GameObject* root = lazy.go;
  const btTransform pose = BodyPose(*body.root);
  const Mat4 rootWorld = UncachedWorld(root->GetTransform());
  Affine undo;
  if (!Invert(Then(InBody(pose, rootWorld), lazy.back), undo)) return false;
  UpdateMember(body, p, pose);
  if (p.lazy != &lazy) {
    LeaveSubtree(p);
    if (p.leaf) body.tree.remove(p.leaf);
    p.leaf = nullptr;
    p.lazy = &lazy;
    // After the members of its layer and those below (most often at the end).
    auto at = std::upper_bound(lazy.members.begin(), lazy.members.end(), p.layer,
                               [](uint8_t l, const SubtreeMember& e) { return l < e.layer; });
    lazy.members.insert(at, {&p, kNoVolume, false, p.layer, p.id});
    lazy.layers |= LayerMatrix::Bit(p.layer);
  }
  auto m = std::find_if(lazy.members.rbegin(), lazy.members.rend(),
                        [&](const SubtreeMember& e) { return e.proxy == &p; });
  m->bound = Map(undo, p.volume);
  m->exact = p.exact && KeepsAxes(undo.m);
  if (lazy.any)
    Merge(lazy.bound, m->bound, lazy.bound);
  else
    lazy.bound = m->bound;
  lazy.any = true;
  if (lazy.carryable && !LinesUp(rootWorld, pose, p)) lazy.carryable = false;
  // A stale subtree's leaf is carried at the next sync; a still one holds its bounds now.
  if (!lazy.stale && lazy.leaf && !lazy.leaf->volume.Contain(lazy.bound)) {
    btDbvtVolume fat = Fattened(lazy.bound);
    body.subtrees.update(lazy.leaf, fat);
  }
  QueueSync(body);
  return true;
}

// Reads the colliders of `go`'s subtree afresh into `lazy`, which holds `go`
// (see JoinSubtree); other bodies below are their own frames and only synced.
bool CollisionScene::RejoinBelow(CollisionGroup& body, LazySubtree& lazy, GameObject& go) {
  if (!RootHolds(lazy)) return false;
  std::vector<GameObject*> stack{&go};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (ObjectInfo* found = s->objects.Find(o)) {
      ObjectInfo& info = *found;
      if (info.body && info.body != &body) {
        QueueSync(*info.body);
        continue;
      }
      for (ColliderProxy* next = info.colliders; next;) {
        ColliderProxy& p = *next;
        next = p.nextOnObject;
        if (p.group == &body) {
          if (!JoinSubtree(body, lazy, p)) return false;
        } else {
          Place(p, &body);
        }
      }
    }
    for (Transform* c : o->GetTransform().Children())
      if (c->GetGameObject().ActiveInHierarchy()) stack.push_back(&c->GetGameObject());
  }
  return true;
}

// The leaf stays: a subtree re-read near something usually goes stale again
// at once, and its leaf is then where it left it.
void CollisionScene::Unstale(CollisionGroup& body, LazySubtree& lazy) {
  if (!lazy.stale) return;
  LazySubtree* last = body.stale.back();
  body.stale[lazy.staleIndex] = last;
  last->staleIndex = lazy.staleIndex;
  body.stale.pop_back();
  lazy.stale = false;
}

void CollisionScene::Forget(CollisionGroup& body, GameObject& go) {
  auto it = body.lazy.find(&go);
  if (it == body.lazy.end()) return;
  LazySubtree& lazy = it->second;
  Unstale(body, lazy);
  if (lazy.leaf) body.subtrees.remove(lazy.leaf);
  // Its colliders go back into the body's tree.
  for (SubtreeMember& m : lazy.members) {
    m.proxy->lazy = nullptr;
    body.unplaced.push_back(m.proxy);
  }
  if (!lazy.members.empty()) QueueSync(body);
  Uncache(lazy);
  body.lazy.erase(it);
}

void CollisionScene::ForgetAll(CollisionGroup& body) {
  for (auto& [go, lazy] : body.lazy) {
    for (SubtreeMember& m : lazy.members) {
      m.proxy->lazy = nullptr;
      body.unplaced.push_back(m.proxy);
    }
    Uncache(lazy);
  }
  body.subtrees.clear();
  body.stale.clear();
  body.unplacedSubtrees.clear();
  body.lazy.clear();
  QueueSync(body);
}

void CollisionScene::LeaveSubtree(ColliderProxy& p) {
  if (!p.lazy) return;
  auto& list = p.lazy->members;
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& m) { return m.proxy == &p; }),
             list.end());
  p.lazy = nullptr;
}

// Forgets every subtree without putting its colliders back (they are leaving).
void CollisionScene::DropSubtrees(CollisionGroup& body) {
  for (auto& [go, lazy] : body.lazy) {
    for (SubtreeMember& m : lazy.members) m.proxy->lazy = nullptr;
    Uncache(lazy);
  }
  body.subtrees.clear();
  body.stale.clear();
  body.unplacedSubtrees.clear();
  body.lazy.clear();
}

void CollisionScene::SettleAbove(CollisionGroup& body, GameObject& go, bool includeSelf) {
  if (body.lazy.empty()) return;
  Transform* t = includeSelf ? &go.GetTransform() : go.GetTransform().Parent();
  for (; t && &t->GetGameObject() != body.root; t = t->Parent()) {
    GameObject& up = t->GetGameObject();
    LazySubtree* lazy = FindLazy(body, up);
    if (!lazy) continue;
    if (lazy->stale) Refresh(body, *lazy);
    Forget(body, up);
  }
}

// Re-reads a subtree's colliders (their places only: membership is settled
// when moves are taken in) and starts carrying it afresh.
void CollisionScene::Refresh(CollisionGroup& body, LazySubtree& lazy) {
  GameObject* root = lazy.go;
  if (lazy.object.Get() != root || !root->ActiveInHierarchy()) {
    Forget(body, *root);
    return;
  }
  const btTransform pose = BodyPose(*body.root);
  btDbvtVolume bound = kNoVolume;
  for (size_t i = 0; i < lazy.members.size(); ++i) {
    ColliderProxy& p = *lazy.members[i].proxy;
    UpdateMember(body, p, pose);
    lazy.members[i].bound = p.volume;
    lazy.members[i].exact = p.exact;
    if (i)
      Merge(bound, p.volume, bound);
    else
      bound = p.volume;
  }
  Unstale(body, lazy);
  if (!Invert(InBody(pose, root->GetTransform().LocalToWorld()), lazy.back)) {
    Forget(body, *root);
    return;
  }
  lazy.parent = root->GetTransform().Parent();
  lazy.bound = bound;
  lazy.any = !lazy.members.empty();
  lazy.carryable = LinedUp(root->GetTransform().LocalToWorld(), pose, lazy.members);
  if (lazy.leaf && !lazy.leaf->volume.Contain(bound)) {
    btDbvtVolume fat = Fattened(bound);
    body.subtrees.update(lazy.leaf, fat);
  }
}

void CollisionScene::RefreshStale(CollisionGroup& body) {
  std::vector<GameObject*> roots;
  for (LazySubtree* lazy : body.stale) roots.push_back(lazy->go);
  for (GameObject* go : roots) {
    auto it = body.lazy.find(go);
    if (it != body.lazy.end() && it->second.stale) Refresh(body, it->second);
  }
}

// Sync time: new subtrees get their leaves, and stale ones carry theirs
// along with their roots.
void CollisionScene::CarryStale(CollisionGroup& body) {
  if (body.stale.empty() && body.unplacedSubtrees.empty()) return;
  std::vector<GameObject*>& unsure = s->staleRoots;
  unsure.clear();
  for (LazySubtree* lazy : body.stale) {
    GameObject* go = lazy->go;
    // A root that died, went inactive or changed parent is re-read instead.
    if (!RootHolds(*lazy)) {
      unsure.push_back(go);
      continue;
    }
    const Mat4 world = UncachedWorld(go->GetTransform());
    if (!Carryable(*lazy, world)) {
      unsure.push_back(go);
      continue;
    }
    lazy->moved = Then(InBody(body.world, world), lazy->back);
    if (!lazy->leaf) continue;  // placed below
    const btDbvtVolume carried = Map(lazy->moved, lazy->bound);
    if (!lazy->leaf->volume.Contain(carried)) {
      btDbvtVolume fat = Fattened(carried);
      body.subtrees.update(lazy->leaf, fat);
    }
  }
  // Refresh can forget other subtrees, so each is looked up again.
  for (GameObject* go : unsure) {
    auto it = body.lazy.find(go);
    if (it != body.lazy.end() && it->second.stale) Refresh(body, it->second);
  }
  // New subtrees (cones along a stack) arrive in order; shuffled they keep
  // the tree balanced.
  Shuffle(body.unplacedSubtrees, s->shuffleState);
  for (GameObject* go : body.unplacedSubtrees) {
    auto it = body.lazy.find(go);
    if (it == body.lazy.end() || it->second.leaf) continue;
    LazySubtree& lazy = it->second;
    const btDbvtVolume carried = lazy.stale ? Map(lazy.moved, lazy.bound) : lazy.bound;
    lazy.leaf = body.subtrees.insert(Fattened(carried), &lazy);
    ++body.subtreeInserts;
  }
  body.unplacedSubtrees.clear();
  KeepBalanced(body.subtrees, body.subtreeInserts);
}

// Subtrees of `body` whose leaves meet `volume` (body space), by root.
void CollisionScene::SubtreesNear(CollisionGroup& body, const btDbvtVolume& volume) {
  std::vector<LazySubtree*>& hits = s->subtreeHits;
  hits.clear();
  if (!body.subtrees.m_root) return;
  struct Collect final : btDbvt::ICollide {
    explicit Collect(std::vector<LazySubtree*>& out) : out(out) {}
    void Process(const btDbvtNode* leaf) override {
      out.push_back(static_cast<LazySubtree*>(leaf->data));
    }
    std::vector<LazySubtree*>& out;
  };
  Collect collect(hits);
  body.subtrees.collideTVNoStackAlloc(body.subtrees.m_root, volume, s->nodeStack, collect);
}

void CollisionScene::Sync() {
  ProcessMoves();
  s->lastSynced = 0;
  // SyncGroup never queues more groups, so the list is stable while walked.
  for (size_t i = 0; i < s->syncQueue.size(); ++i) {
    CollisionGroup* g = FindGroup(s->syncQueue[i]);
    if (!g) continue;
    g->queued = false;
    SyncGroup(*g);
  }
  s->syncQueue.clear();
  FlushAdds();
}

// --- Contacts -------------------------------------------------------------------

void CollisionScene::Detect(std::vector<std::pair<Collider*, Collider*>>& entered) {
  ++s->step;
  s->lastCandidates = 0;
  s->world.computeOverlappingPairs();
  // Colliders that stay put move into the broadphase's static tree a couple of
  // steps after they were added, one by one; rebuild it after a batch (a level).
  btDbvt& statics = s->broadphase.m_sets[1];
  if (statics.m_leaves < s->staticLeaves) s->staticLeaves = statics.m_leaves;
  if (statics.m_leaves > s->staticLeaves + std::max(16, s->staticLeaves / 4)) {
    statics.optimizeTopDown(kBottomUpLeaves);
    s->staticLeaves = statics.m_leaves;
  }
  if (s->pairQueue.empty()) return;
  std::vector<State::Began>& began = s->began;
  began.clear();
  btBroadphasePairArray& pairs = s->broadphase.getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphaseProxy* pa = pairs[i].m_pProxy0;
    btBroadphaseProxy* pb = pairs[i].m_pProxy1;
    auto* a = static_cast<CollisionGroup*>(
        static_cast<btCollisionObject*>(pa->m_clientObject)->getUserPointer());
    auto* b = static_cast<CollisionGroup*>(
        static_cast<btCollisionObject*>(pb->m_clientObject)->getUserPointer());
    if (!a->pairsDirty && !b->pairsDirty) continue;
    if (!a->body && !b->body) continue;
    // The broadphase drops separated pairs lazily.
    if (!TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) continue;
    TestGroups(*a, *b);
  }
  for (uint32_t id : s->pairQueue) {
    CollisionGroup* g = FindGroup(id);
    if (!g) continue;
    g->pairsDirty = false;
    ExpireTouches(*g);
  }
  s->pairQueue.clear();
  std::sort(began.begin(), began.end(),
            [](const State::Began& x, const State::Began& y) { return x.key < y.key; });
  for (const State::Began& b : began) entered.emplace_back(b.first->collider, b.second->collider);
}

// A body's subtrees against a lone collider `b` whose bounds in body space
// are `q`: each subtree's colliders are answered by their bounds carried
// along with the subtree's root, and re-read only where those straddle the
// collider's edge.
void CollisionScene::TestSubtrees(CollisionGroup& a, CollisionGroup& b, const btDbvtVolume& q,
                                  bool exact) {
  SubtreesNear(a, q);
  ColliderProxy& other = *b.lone;
  const uint32_t mask = s->layers.Mask(other.layer);
  // Refresh forgets only the subtree it re-reads, so the others stay valid.
  for (LazySubtree* hit : s->subtreeHits) {
    LazySubtree& lazy = *hit;
    if (!(lazy.layers & mask)) continue;
    GameObject* go = lazy.go;
    // Sync carried (or re-read) every stale subtree, and nothing moved since.
    if (!RootHolds(lazy)) {
      Refresh(a, lazy);  // may forget it: then its colliders wait in the body's tree
      if (!a.lazy.count(go)) continue;
    }
    const Affine moved = lazy.stale ? lazy.moved : Affine{};
    // A move that keeps axes on axes carries an exact bound exactly.
    const bool keepsExact = !lazy.stale || KeepsAxes(moved.m);
    const std::vector<SubtreeMember>& members = lazy.members;
    for (size_t i = 0; i < members.size(); ++i) {
      if (!(mask & LayerMatrix::Bit(members[i].layer))) {
        // Members are in layer order: the rest of this layer is skipped at once.
        const uint8_t layer = members[i].layer;
        i = std::upper_bound(members.begin() + i, members.end(), layer,
                             [](uint8_t l, const SubtreeMember& e) { return l < e.layer; }) -
            members.begin() - 1;
        continue;
      }
      // The touch records of members a little ahead are fetched while these are tested.
      if (i + 4 < members.size()) s->touches.Prefetch(PairKey(members[i + 4].id, other.id));
      const SubtreeMember& m = members[i];
      ColliderProxy* p = m.proxy;
      s->lastCandidates++;
      int known = ByBounds(m.exact && keepsExact, lazy.stale ? Map(moved, m.bound) : m.bound, exact, q);
      if (known < 0) {
        if (lazy.stale) UpdateMember(a, *p, a.world);
        known = ByBounds(p->exact, p->volume, exact, q);
        if (known < 0)
          known = s->Touching(m.id, a.object, s->ShapeOf(*p, 0), a.world * p->local, other.id,
                              b.object, other.shape.get(), b.world);
      }
      if (known == 1) Confirm(*p, m.id, other, a, b);
    }
  }
}

void CollisionScene::TestGroups(CollisionGroup& a, CollisionGroup& b) {
  if (!a.body) {
    TestGroups(b, a);
    return;
  }
  if (!b.body) {
    // A body against a lone collider: the collider, in body space, against the body's tree.
    ColliderProxy& q = *b.lone;
    const btTransform local = a.world.inverseTimes(b.world);
    const bool exact = ExactBounds(q.shape.get(), local.getBasis());
    if (!a.lazy.empty()) TestSubtrees(a, b, s->BoundsIn(q.shape.get(), local), exact);
    s->Candidates(a, q.shape.get(), local, s->layers.Mask(q.layer));
    for (ColliderProxy* p : s->candidates) {
      const int known = ByBounds(p->exact, p->volume, exact, s->query);
      if (known == 1 || (known < 0 && s->Touching(p->id, a.object, s->ShapeOf(*p, 0),
                                                  a.world * p->local, q.id, b.object,
                                                  q.shape.get(), b.world)))
        Confirm(*p, q, a, b);
    }
    return;
  }
  // Two bodies (rare): everything re-read, then each collider of the smaller
  // against the larger one's tree.
  for (CollisionGroup* g : {&a, &b}) {
    if (g->lazy.empty()) continue;
    RefreshStale(*g);
    ForgetAll(*g);
    PlaceUnplaced(*g);
  }
  CollisionGroup& small = a.members.size() <= b.members.size() ? a : b;
  CollisionGroup& large = &small == &a ? b : a;
  for (ColliderProxy* q : small.members) {
    const uint32_t mask = s->layers.Mask(q->layer);
    if (!(mask & large.layers)) continue;
    const btTransform wq = small.world * q->local;
    const btTransform local = large.world.inverseTimes(wq);
    const btCollisionShape* qs = s->ShapeOf(*q, 1);
    const bool exact = ExactBounds(qs, local.getBasis());
    s->Candidates(large, qs, local, mask);
    for (ColliderProxy* p : s->candidates) {
      const int known = ByBounds(p->exact, p->volume, exact, s->query);
      if (known == 1 ||
          (known < 0 && s->Touching(p->id, large.object, s->ShapeOf(*p, 0),
                                    large.world * p->local, q->id, small.object, qs, wq)))
        Confirm(*p, *q, large, small);
    }
  }
}

void CollisionScene::Confirm(ColliderProxy& p, ColliderProxy& q, CollisionGroup& gp,
                             CollisionGroup& gq) {
  Confirm(p, p.id, q, gp, gq);
}

// `pid` is p's id: a pair that goes on touching needs nothing else of p.
void CollisionScene::Confirm(ColliderProxy& p, uint32_t pid, ColliderProxy& q, CollisionGroup& gp,
                             CollisionGroup& gq) {
  const uint64_t key = PairKey(pid, q.id);
  auto [touch, inserted] = s->touches.TryEmplace(key);
  State::Touch& t = *touch;
  if (inserted) {
    t.serial = s->nextSerial++;
    gp.touches.emplace_back(key, t.serial);
    gq.touches.emplace_back(key, t.serial);
    s->began.push_back({key, pid < q.id ? &p : &q, pid < q.id ? &q : &p});
  } else if (!((t.groupA == gp.id && t.groupB == gq.id) ||
               (t.groupA == gq.id && t.groupB == gp.id))) {
    // A collider changed groups while touching: the pair goes on, now listed
    // with the groups it is between.
    if (t.groupA != gp.id && t.groupB != gp.id) gp.touches.emplace_back(key, t.serial);
    if (t.groupA != gq.id && t.groupB != gq.id) gq.touches.emplace_back(key, t.serial);
  }
  t.groupA = gp.id;
  t.groupB = gq.id;
  t.step = static_cast<uint32_t>(s->step);
}

// After a re-test of `g`'s pairs: touches of `g` that were not seen have ended.
void CollisionScene::ExpireTouches(CollisionGroup& g) {
  size_t kept = 0;
  for (size_t i = 0; i < g.touches.size(); ++i) {
    auto [key, serial] = g.touches[i];
    State::Touch* found = s->touches.Find(key);
    if (!found || found->serial != serial) continue;
    State::Touch& t = *found;
    if (t.groupA != g.id && t.groupB != g.id) continue;
    if (t.step != static_cast<uint32_t>(s->step)) {
      const uint32_t other = t.groupA == g.id ? t.groupB : t.groupA;
      s->touches.Erase(key);
      NoteStale(other);
      continue;
    }
    g.touches[kept++] = g.touches[i];
  }
  g.touches.resize(kept);
  g.staleTouches = 0;
}

void CollisionScene::EraseTouches(CollisionGroup& g) {
  for (auto [key, serial] : g.touches) {
    State::Touch* found = s->touches.Find(key);
    if (!found || found->serial != serial) continue;
    State::Touch& t = *found;
    if (t.groupA != g.id && t.groupB != g.id) continue;
    const uint32_t other = t.groupA == g.id ? t.groupB : t.groupA;
    s->touches.Erase(key);
    NoteStale(other);
  }
  g.touches.clear();
}

// Ended touches stay listed with the other group until it is re-tested; a
// group that never moves sweeps its list once it is mostly stale.
void CollisionScene::NoteStale(uint32_t groupId) {
  CollisionGroup* g = FindGroup(groupId);
  if (g && ++g->staleTouches > 32 && g->staleTouches * 2 > g->touches.size()) DropStale(*g);
}

void CollisionScene::DropStale(CollisionGroup& g) {
  size_t kept = 0;
  for (size_t i = 0; i < g.touches.size(); ++i) {
    auto [key, serial] = g.touches[i];
    const State::Touch* t = s->touches.Find(key);
    if (!t || t->serial != serial) continue;
    if (t->groupA != g.id && t->groupB != g.id) continue;
    g.touches[kept++] = g.touches[i];
  }
  g.touches.resize(kept);
  g.staleTouches = 0;
}

// --- Checks ---------------------------------------------------------------------

std::vector<std::pair<Collider*, Collider*>> CollisionScene::TouchingPairs() const {
  std::vector<uint64_t> keys;
  s->touches.ForEach([&](uint64_t key, const State::Touch&) { keys.push_back(key); });
  std::sort(keys.begin(), keys.end());
  std::vector<std::pair<Collider*, Collider*>> out;
  for (uint64_t key : keys) {
    auto* a = s->proxies.Find(static_cast<uint32_t>(key >> 32));
    auto* b = s->proxies.Find(static_cast<uint32_t>(key & 0xffffffffu));
    if (a && b) out.emplace_back((*a)->collider, (*b)->collider);
  }
  return out;
}

std::vector<std::pair<Collider*, Collider*>> CollisionScene::FreshTouchingPairs(float slop) {
  struct Fresh {
    ColliderProxy* proxy;
    btTransform pose;
    std::unique_ptr<btCollisionShape> shape;
  };
  std::vector<Fresh> all;
  s->proxies.ForEach([&](uint32_t, std::unique_ptr<ColliderProxy>& p) {
    if (!p->group) return;
    Vec3 scale;
    const btTransform pose = ColliderPose(*p->collider, *p->object, scale);
    all.push_back({p.get(), pose, s->MakeShape(p->collider->GetShape(), scale)});
  });
  std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.proxy->id < y.proxy->id; });
  std::vector<std::pair<Collider*, Collider*>> out;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      Fresh& a = all[i];
      Fresh& b = all[j];
      if (a.proxy->group == b.proxy->group) continue;
      if (!a.proxy->group->body && !b.proxy->group->body) continue;
      if (!s->layers.Pairs(a.proxy->layer, b.proxy->layer)) continue;
      const bool touching =
          s->Touching(a.proxy->id, a.proxy->group->object, a.shape.get(), a.pose, b.proxy->id,
                      b.proxy->group->object, b.shape.get(), b.pose, slop);
      if (touching) out.emplace_back(a.proxy->collider, b.proxy->collider);
    }
  return out;
}

// --- Queries --------------------------------------------------------------------

std::vector<Collider*> CollisionScene::OverlapSphere(Vec3 center, float radius, uint32_t layerMask) {
  Sync();
  radius = std::max(std::fabs(radius), kMinExtent);
  s->querySphere.setUnscaledRadius(radius);
  const btTransform pose(btQuaternion::getIdentity(), ToBt(center));
  s->queryObject.setWorldTransform(pose);
  ObjectCollector found;
  s->broadphase.aabbTest(ToBt(center - Vec3{radius, radius, radius}),
                         ToBt(center + Vec3{radius, radius, radius}), found);
  std::vector<uint32_t> ids;
  for (btCollisionObject* obj : found.out) {
    auto* g = static_cast<CollisionGroup*>(obj->getUserPointer());
    if (!g || !(g->layers & layerMask)) continue;
    if (!g->body) {
      if (s->Touching(s->queryObject, &s->querySphere, pose, g->object, g->lone->shape.get(),
                      g->world))
        ids.push_back(g->lone->id);
      continue;
    }
    const btTransform local = g->world.inverseTimes(pose);
    const btDbvtVolume near = s->BoundsIn(&s->querySphere, local);
    // Colliders of subtrees near the sphere are re-read first.
    SubtreesNear(*g, near);
    std::vector<GameObject*> roots;
    for (LazySubtree* hit : s->subtreeHits) roots.push_back(hit->go);
    for (GameObject* go : roots) {
      auto it = g->lazy.find(go);
      if (it != g->lazy.end() && it->second.stale) Refresh(*g, it->second);
      it = g->lazy.find(go);
      if (it == g->lazy.end()) continue;
      for (const SubtreeMember& m : it->second.members)
        if ((layerMask & LayerMatrix::Bit(m.layer)) && WithinSlop(m.bound, near) &&
            s->Touching(s->queryObject, &s->querySphere, pose, g->object, s->ShapeOf(*m.proxy, 0),
                        g->world * m.proxy->local))
          ids.push_back(m.proxy->id);
    }
    s->Candidates(*g, &s->querySphere, local, layerMask);
    for (ColliderProxy* p : s->candidates)
      if (s->Touching(s->queryObject, &s->querySphere, pose, g->object, s->ShapeOf(*p, 0),
                      g->world * p->local))
        ids.push_back(p->id);
  }
  std::sort(ids.begin(), ids.end());
  std::vector<Collider*> out;
  out.reserve(ids.size());
  for (uint32_t id : ids) out.push_back((*s->proxies.Find(id))->collider);
  return out;
}

}  // namespace engine
