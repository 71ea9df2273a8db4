#pragma once
// A bounding-volume tree kept in two arrays of its own, for the bounds a step
// asks about again and again (a stack's carried subtrees). Bullet's tree
// allocates a node at a time, so after a long run its nodes lie scattered
// among gigabytes of decorations and every query misses the cache at every
// level. Here each internal node holds both its children's bounds in one
// cache line, so a query reads one line a level and never a leaf's own;
// nodes sit side by side in depth-first order after each rebuild, and
// leaves keep their slots (a leaf's index is its handle).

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

  /// Calls f(data) for each leaf whose bounds meet `volume`.
  template <class F>
  void Query(const btDbvtVolume& volume, F&& f) const;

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
  mutable std::vector<int32_t> stack;
  std::vector<int32_t> scratch;
};

template <class F>
void BoundsTree::Query(const btDbvtVolume& volume, F&& f) const {
  if (root == kNone) return;
  const Box q = Box::Of(volume);
  if (root < 0) {
    if (leaves[~root].box.Meets(q)) f(leafData[~root]);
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
        f(leafData[~c]);
      } else {
        __builtin_prefetch(&nodes[c]);
        stack.push_back(c);
      }
    }
  }
}

}  // namespace engine::collision
