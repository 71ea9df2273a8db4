#pragma once
// A bounding-volume tree kept in two arrays of its own, for the bounds a step
// asks about again and again (a stack's carried subtrees). Bullet's tree
// allocates a node at a time, so after a long run its nodes lie scattered
// among gigabytes of decorations and every query misses the cache at every
// level. Here each internal node holds both its children's bounds in one
// cache line, so a query reads one line a level and never a leaf's own;
// nodes sit side by side in depth-first order after each rebuild, and
// leaves keep their slots (a leaf's index is its handle).
//
// A trigger that a body slides past meets the same few leaves step after
// step; QueryNear answers it from what it kept of its last walk down (the
// leaves near it, in the order a walk meets them) for as long as it stays
// inside that and no change to the tree since reaches it. Each change is
// logged with the bounds it touched, so a change far off (a cone joining the
// front of a stack) leaves the kept answers behind it standing.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

namespace engine::collision {

class BoundsTree {
 public:
  using Leaf = int32_t;
  static constexpr Leaf kNoLeaf = -1;

  /// Adds a leaf holding `volume`, returned `data` by queries.
  Leaf Insert(const btDbvtVolume& volume, void* data);
  /// Gives a leaf new bounds; the tree keeps its shape (see Rebuild).
  void Update(Leaf leaf, const btDbvtVolume& volume);
  void Remove(Leaf leaf);
  void Clear();

  bool Empty() const { return root == kNone; }
  /// The bounds of every leaf; only when not Empty().
  btDbvtVolume Bounds() const;
  int Leaves() const { return static_cast<int>(leaves.size() - freeLeaves.size()); }
  /// Changes with every change of a leaf, so that an answer kept from a
  /// query tells whether it still holds.
  uint64_t Version() const { return version; }

  /// Calls f(data) for each leaf whose bounds meet `volume`, in an order that
  /// depends on the tree's shape alone (each node's leaves first, then its
  /// inner children, the second before the first).
  template <class F>
  void Query(const btDbvtVolume& volume, F&& f) const;

  class Kept;
  /// As Query: the same leaves in the same order, answered from `kept` when
  /// it holds (see Kept); otherwise the tree is walked for `volume` grown by
  /// `margin` on every side, and that kept for the next query.
  template <class F>
  void QueryNear(const btDbvtVolume& volume, btScalar margin, Kept& kept, F&& f) const;

  /// Builds the tree afresh, balanced, once the changes since the last build
  /// (leaves added, bounds changed) reach a quarter of it: O(log n) a change,
  /// amortised, and queries that stay logarithmic however leaves arrive.
  void KeepBalanced();
  void Rebuild();

 private:
  // A child or the root: >= 0 an internal node, < 0 the leaf ~index, kNone nothing.
  static constexpr int32_t kNone = INT32_MIN;
  struct Box {
    float lo[3], hi[3];
    static Box Of(const btDbvtVolume& v) {
      return {{v.Mins().x(), v.Mins().y(), v.Mins().z()}, {v.Maxs().x(), v.Maxs().y(), v.Maxs().z()}};
    }
    btDbvtVolume Volume() const {
      return btDbvtVolume::FromMM(btVector3(lo[0], lo[1], lo[2]), btVector3(hi[0], hi[1], hi[2]));
    }
    bool Meets(const Box& o) const {
      return lo[0] <= o.hi[0] && hi[0] >= o.lo[0] && lo[1] <= o.hi[1] && hi[1] >= o.lo[1] &&
             lo[2] <= o.hi[2] && hi[2] >= o.lo[2];
    }
    bool operator==(const Box& o) const {
      for (int i = 0; i < 3; ++i)
        if (lo[i] != o.lo[i] || hi[i] != o.hi[i]) return false;
      return true;
    }
  };
  static Box Merged(const Box& a, const Box& b);

 public:
  /// What one query kept for those after it: the leaves meeting a box around
  /// it, with their bounds, in the order Query meets them. It answers a later
  /// query inside that box exactly while every change to the tree since (a
  /// leaf added, moved or removed, each logged with the bounds it touched,
  /// the sibling whose place in the walk it shifts included) lies outside it.
  class Kept {
    friend class BoundsTree;
    struct Near {
      Box box;
      void* data;
    };
    uint64_t tree = 0;  // the serial of the tree it came from; 0: nothing kept
    uint64_t version = 0;
    Box around{};
    std::vector<Near> near;
  };

 private:
  // A number of its own for each tree, a copy's included, so that an answer
  // kept from one tree is never taken for another's.
  struct Serial {
    static uint64_t Next() {
      static std::atomic<uint64_t> last{0};
      return ++last;
    }
    uint64_t n = Next();
    Serial() = default;
    Serial(const Serial&) : n(Next()) {}
    Serial& operator=(const Serial&) {
      n = Next();
      return *this;
    }
  };
  // The bounds the change that made `version` touched.
  struct Change {
    uint64_t version = 0;
    Box touched{};
  };
  static constexpr uint64_t kLogged = 32;
  void Changed(const Box& touched);
  // Every change logged since; a rebuild or a clear ends what came before.
  void Reshaped();
  bool Holds(Kept& kept, const Box& q) const;
  // f(leaf index, its bounds): read from its parent, which holds them too,
  // rather than from its slot, a line of its own further off.
  template <class F>
  void Walk(const Box& q, F&& f) const;
  // 64 bytes: one cache line a level, when aligned to one (otherwise most
  // nodes straddle two, and a query's walk down waits on both).
  struct alignas(64) Node {
    Box box[2];
    int32_t child[2];
    int32_t parent;  // kNone at the root
    int32_t side;    // which child of its parent it is
  };
  struct LeafSlot {
    Box box{};
    int32_t parent = kNone;  // an internal node, or kNone at the root or when free
    int32_t side = 0;
    bool live = false;
  };

  int32_t NewNode();
  Box BoxOf(int32_t ref) const;
  void Attach(int32_t ref, int32_t parent, int32_t side);
  // Carries node `n`'s bounds up into its ancestors, as far as they change.
  void RefitAbove(int32_t n);
  int32_t Build(int32_t* first, int32_t* last);

  std::vector<Node> nodes;
  std::vector<LeafSlot> leaves;
  // What each leaf holds, apart from its slot: a query reads nothing else
  // of a leaf, and these stay in the cache side by side.
  std::vector<void*> leafData;
  std::vector<int32_t> freeNodes, freeLeaves;
  int32_t root = kNone;
  size_t changes = 0;  // since the last build
  uint64_t version = 0;
  Serial serial;
  std::array<Change, kLogged> log{};
  uint64_t loggedFrom = 0;  // answers kept at this version or later can be checked against the log
  mutable std::vector<int32_t> stack;
  std::vector<int32_t> scratch;
};

template <class F>
void BoundsTree::Walk(const Box& q, F&& f) const {
  if (root == kNone) return;
  if (root < 0) {
    if (leaves[~root].box.Meets(q)) f(~root, leaves[~root].box);
    return;
  }
  stack.clear();
  stack.push_back(root);
  while (!stack.empty()) {
    const Node& node = nodes[stack.back()];
    stack.pop_back();
    for (int side = 0; side < 2; ++side) {
      if (!node.box[side].Meets(q)) continue;
      const int32_t c = node.child[side];
      if (c < 0) {
        f(~c, node.box[side]);
      } else {
        __builtin_prefetch(&nodes[c]);
        stack.push_back(c);
      }
    }
  }
}

template <class F>
void BoundsTree::Query(const btDbvtVolume& volume, F&& f) const {
  Walk(Box::Of(volume), [&](int32_t leaf, const Box&) { f(leafData[leaf]); });
}

template <class F>
void BoundsTree::QueryNear(const btDbvtVolume& volume, btScalar margin, Kept& kept, F&& f) const {
  const Box q = Box::Of(volume);
  if (!Holds(kept, q)) {
    kept.tree = serial.n;
    kept.version = version;
    for (int i = 0; i < 3; ++i) {
      kept.around.lo[i] = q.lo[i] - margin;
      kept.around.hi[i] = q.hi[i] + margin;
    }
    kept.near.clear();
    Walk(kept.around, [&](int32_t leaf, const Box& box) { kept.near.push_back({box, leafData[leaf]}); });
  }
  // Every leaf meeting q meets the box around it, and those kept are in the
  // walk's order, which the tree's shape alone fixes.
  for (const Kept::Near& n : kept.near)
    if (n.box.Meets(q)) f(n.data);
}

}  // namespace engine::collision
