#pragma once
// A part of a body that moves as a whole relative to the body (a wobbling
// cone with its decorations), carried by its bounds: the subtree, its
// members, and the store that keeps a body's subtrees by root. The scene's
// work on them is in CarriedSubtrees.cpp.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/collision/Affine.h"
#include "engine/physics/collision/BoundsTree.h"
#include "engine/physics/collision/CollisionParts.h"
#include "engine/physics/collision/ScaleAnchor.h"

namespace engine {

class ColliderProxy;
struct CollisionGroup;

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
  // The ProcessMoves call that last took its root's move in: the root was
  // alive and active under the same parent then, and nothing changes that
  // before the Sync that called it carries the subtree.
  uint64_t heardAt = 0;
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
    if (!MaybeRoot(root)) return nullptr;
    auto it = byRoot.find(const_cast<GameObject*>(root));
    return it == byRoot.end() ? nullptr : it->second;
  }
  /// The subtree of `root`, a fresh one if it had none.
  LazySubtree& operator[](GameObject* root) {
    LazySubtree*& slot = byRoot[root];
    if (!slot) {
      slot = Take();
      if (byRoot.size() * kBitsARoot > bits.size() * 64) Remark();
      Mark(root);
    }
    return *slot;
  }
  void Erase(GameObject* root) {
    auto it = byRoot.find(root);
    if (it == byRoot.end()) return;
    *it->second = LazySubtree{};
    spare.push_back(it->second);
    byRoot.erase(it);
    // Its bit stays (another root may share it) until the bits are marked afresh.
    if (++erased > byRoot.size() + 64) Remark();
  }
  void Clear() {
    for (auto& [root, lazy] : byRoot) {
      *lazy = LazySubtree{};
      spare.push_back(lazy);
    }
    byRoot.clear();
    Remark();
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
  // Most objects asked about are no root (a decoration arriving under its
  // cone), and the map's answer for them costs a miss or two among its
  // scattered nodes. A bit for each root's hashed address, set in a few
  // kilobytes that stay in the cache, turns most of them away first.
  static constexpr size_t kBitsARoot = 16;
  size_t Bit(const GameObject* root) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(root) * 0x9E3779B97F4A7C15ull) >> shift);
  }
  bool MaybeRoot(const GameObject* root) const {
    if (bits.empty()) return false;
    const size_t b = Bit(root);
    return bits[b >> 6] >> (b & 63) & 1;
  }
  void Mark(const GameObject* root) {
    const size_t b = Bit(root);
    bits[b >> 6] |= uint64_t{1} << (b & 63);
  }
  // Sized for the roots there are, and set for them alone.
  void Remark() {
    erased = 0;
    bits.clear();
    if (byRoot.empty()) return;
    size_t n = 1024;
    shift = 54;
    while (n < 2 * kBitsARoot * byRoot.size()) {
      n *= 2;
      --shift;
    }
    bits.assign(n / 64, 0);
    for (auto& [root, lazy] : byRoot) Mark(root);
  }
  std::vector<uint64_t> bits;  // empty: no roots
  int shift = 54;              // 64 - log2(bits)
  size_t erased = 0;           // roots erased since the bits were marked
  std::unordered_map<GameObject*, LazySubtree*> byRoot;
  std::vector<std::unique_ptr<LazySubtree[]>> blocks;
  std::vector<LazySubtree*> spare;  // taken from the back: the lowest address first
};

namespace collision {
// Whether a subtree's colliders keep the shapes its root's move gives them. A
// collider's shape is a box (or hull, ...) turned and scaled as its object
// is; moved with its root, it stays such a shape exactly when it lines up
// with the root and the root's axes stay square. Otherwise (a non-uniform
// scale above a turned collider skews it) the colliders are re-read instead.
inline bool Carryable(const LazySubtree& lazy, const Mat4& root) { return lazy.carryable && Square(root); }

// Whether a subtree's root is still where it was read: alive, active and
// under the same parent. Otherwise its bounds say nothing and it is re-read.
inline bool RootHolds(const LazySubtree& lazy) {
  const GameObject* root = lazy.go;
  return lazy.object.Get() == root && root->ActiveInHierarchy() &&
         lazy.parent == root->GetTransform().Parent();
}
}  // namespace collision
}  // namespace engine
