#pragma once
// A bounding-volume tree kept in two arrays of its own, for the bounds a step
// asks about again and again (a stack's carried subtrees). Bullet's tree
// allocates a node at a time, so after a long run its nodes lie scattered
// among gigabytes of decorations and every query misses the cache at every
// level; here internal nodes sit side by side in depth-first order after each
// rebuild, and leaves keep their slots (a leaf's index is its handle).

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
  const btDbvtVolume& Bounds() const { return root < 0 ? leaves[~root].volume : nodes[root].volume; }
  int Leaves() const { return liveLeaves; }

  /// Calls f(data) for each leaf whose bounds meet `volume`.
  template <class F>
  void Query(const btDbvtVolume& volume, F&& f) const;

  /// Builds the tree afresh, balanced, once the changes since the last build
  /// (leaves added, bounds changed) reach a quarter of it: O(log n) a change,
  /// amortised, and queries that stay logarithmic however leaves arrive.
  void KeepBalanced();
  void Rebuild();

 private:
  // A child or root: >= 0 an internal node, < 0 the leaf ~index, kNone nothing.
  static constexpr int32_t kNone = INT32_MIN;
  struct Node {
    btDbvtVolume volume;
    int32_t child[2];
    int32_t parent;
  };
  struct LeafSlot {
    btDbvtVolume volume;
    void* data = nullptr;
    int32_t parent = kNone;  // an internal node, or kNone at the root or when free
    bool live = false;
  };

  int32_t NewNode();
  void FreeNode(int32_t n);
  const btDbvtVolume& VolumeOf(int32_t ref) const { return ref < 0 ? leaves[~ref].volume : nodes[ref].volume; }
  void SetParent(int32_t ref, int32_t parent) {
    if (ref < 0)
      leaves[~ref].parent = parent;
    else
      nodes[ref].parent = parent;
  }
  // Merges the bounds of each node from `n` up to the root.
  void RefitFrom(int32_t n);
  int32_t Build(int32_t* first, int32_t* last, int32_t parent);

  std::vector<Node> nodes;
  std::vector<LeafSlot> leaves;
  std::vector<int32_t> freeNodes, freeLeaves;
  int32_t root = kNone;
  int liveLeaves = 0;
  size_t changes = 0;  // since the last build
  mutable std::vector<int32_t> stack;
  std::vector<int32_t> scratch;
};

template <class F>
void BoundsTree::Query(const btDbvtVolume& volume, F&& f) const {
  if (root == kNone) return;
  stack.clear();
  stack.push_back(root);
  while (!stack.empty()) {
    const int32_t ref = stack.back();
    stack.pop_back();
    if (ref < 0) {
      const LeafSlot& leaf = leaves[~ref];
      if (Intersect(leaf.volume, volume)) f(leaf.data);
      continue;
    }
    const Node& node = nodes[ref];
    if (!Intersect(node.volume, volume)) continue;
    // The second child first off the stack: leaves come in the tree's order.
    stack.push_back(node.child[1]);
    stack.push_back(node.child[0]);
  }
}

}  // namespace engine::collision
