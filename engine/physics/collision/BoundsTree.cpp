#include "engine/physics/collision/BoundsTree.h"

#include <algorithm>

namespace engine::collision {

namespace {

// x, y and z only: Bullet's vectors carry a fourth float that Merge leaves as it was.
bool Same(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
bool Same(const btDbvtVolume& a, const btDbvtVolume& b) { return Same(a.Mins(), b.Mins()) && Same(a.Maxs(), b.Maxs()); }

}  // namespace

int32_t BoundsTree::NewNode() {
  if (!freeNodes.empty()) {
    const int32_t n = freeNodes.back();
    freeNodes.pop_back();
    return n;
  }
  nodes.emplace_back();
  return static_cast<int32_t>(nodes.size() - 1);
}

void BoundsTree::FreeNode(int32_t n) { freeNodes.push_back(n); }

void BoundsTree::RefitFrom(int32_t n) {
  for (; n != kNone; n = nodes[n].parent) {
    Node& node = nodes[n];
    btDbvtVolume v;
    Merge(VolumeOf(node.child[0]), VolumeOf(node.child[1]), v);
    if (Same(v, node.volume)) return;  // nothing above changes either
    node.volume = v;
  }
}

BoundsTree::Leaf BoundsTree::Insert(const btDbvtVolume& volume, void* data) {
  Leaf leaf;
  if (!freeLeaves.empty()) {
    leaf = freeLeaves.back();
    freeLeaves.pop_back();
  } else {
    leaf = static_cast<Leaf>(leaves.size());
    leaves.emplace_back();
  }
  leaves[leaf] = LeafSlot{volume, data, kNone, true};
  ++liveLeaves;
  ++changes;
  const int32_t ref = ~leaf;
  if (root == kNone) {
    root = ref;
    return leaf;
  }
  // Down to the leaf nearest the new one (by Bullet's measure), which becomes its sibling.
  int32_t sibling = root;
  while (sibling >= 0) {
    const Node& n = nodes[sibling];
    sibling = Proximity(volume, VolumeOf(n.child[0])) < Proximity(volume, VolumeOf(n.child[1])) ? n.child[0]
                                                                                              : n.child[1];
  }
  const int32_t above = leaves[~sibling].parent;
  const int32_t n = NewNode();
  Merge(volume, VolumeOf(sibling), nodes[n].volume);
  nodes[n].child[0] = sibling;
  nodes[n].child[1] = ref;
  nodes[n].parent = above;
  SetParent(sibling, n);
  SetParent(ref, n);
  if (above == kNone) {
    root = n;
  } else {
    Node& p = nodes[above];
    p.child[p.child[0] == sibling ? 0 : 1] = n;
    RefitFrom(above);
  }
  return leaf;
}

void BoundsTree::Update(Leaf leaf, const btDbvtVolume& volume) {
  LeafSlot& slot = leaves[leaf];
  slot.volume = volume;
  ++changes;
  if (slot.parent != kNone) RefitFrom(slot.parent);
}

void BoundsTree::Remove(Leaf leaf) {
  const int32_t parent = leaves[leaf].parent;
  leaves[leaf] = LeafSlot{};
  freeLeaves.push_back(leaf);
  --liveLeaves;
  if (parent == kNone) {
    root = kNone;
    return;
  }
  // Its sibling takes its parent's place.
  const Node& p = nodes[parent];
  const int32_t sibling = p.child[p.child[0] == ~leaf ? 1 : 0];
  const int32_t above = p.parent;
  FreeNode(parent);
  SetParent(sibling, above);
  if (above == kNone) {
    root = sibling;
    return;
  }
  Node& a = nodes[above];
  a.child[a.child[0] == parent ? 0 : 1] = sibling;
  RefitFrom(above);
}

void BoundsTree::Clear() {
  nodes.clear();
  leaves.clear();
  freeNodes.clear();
  freeLeaves.clear();
  root = kNone;
  liveLeaves = 0;
  changes = 0;
}

void BoundsTree::KeepBalanced() {
  if (changes > 16 && changes * 4 > static_cast<size_t>(liveLeaves)) Rebuild();
}

void BoundsTree::Rebuild() {
  changes = 0;
  scratch.clear();
  for (size_t i = 0; i < leaves.size(); ++i)
    if (leaves[i].live) scratch.push_back(~static_cast<int32_t>(i));
  nodes.clear();
  freeNodes.clear();
  if (scratch.empty()) {
    root = kNone;
    return;
  }
  nodes.reserve(scratch.size());
  root = Build(scratch.data(), scratch.data() + scratch.size(), kNone);
}

// Splits at the median along the longest side of the leaves' centres, nodes
// numbered depth first. The order is total (ties by leaf), so every build of
// the same leaves gives the same tree whatever the standard library.
int32_t BoundsTree::Build(int32_t* first, int32_t* last, int32_t parent) {
  if (last - first == 1) {
    SetParent(*first, parent);
    return *first;
  }
  btVector3 lo = VolumeOf(*first).Center(), hi = lo;
  for (int32_t* r = first + 1; r != last; ++r) {
    lo.setMin(VolumeOf(*r).Center());
    hi.setMax(VolumeOf(*r).Center());
  }
  const int axis = (hi - lo).maxAxis();
  std::sort(first, last, [&](int32_t a, int32_t b) {
    const btScalar ca = VolumeOf(a).Center()[axis], cb = VolumeOf(b).Center()[axis];
    return ca < cb || (ca == cb && a > b);  // refs are ~index: a > b is the lower leaf
  });
  const int32_t n = NewNode();
  nodes[n].parent = parent;
  int32_t* mid = first + (last - first) / 2;
  const int32_t c0 = Build(first, mid, n);
  const int32_t c1 = Build(mid, last, n);
  nodes[n].child[0] = c0;
  nodes[n].child[1] = c1;
  Merge(VolumeOf(c0), VolumeOf(c1), nodes[n].volume);
  return n;
}

}  // namespace engine::collision
