#include "engine/physics/collision/BoundsTree.h"

#include <algorithm>
#include <cmath>

namespace engine::collision {

namespace {

// How far apart two boxes are, measured as Bullet's tree does to pick a side:
// the distance between their centres, summed over the axes (doubled).
float Proximity(const float* lo, const float* hi, const float* lo2, const float* hi2) {
  // lo + hi is twice the centre, which saves halving: [0, 2] and [4, 6] on one axis give |2 - 10|
  // = 8 for centres 4 apart.
  float d = 0;
  for (int i = 0; i < 3; ++i) d += std::fabs((lo[i] + hi[i]) - (lo2[i] + hi2[i]));
  return d;
}

}  // namespace

BoundsTree::Box BoundsTree::Merged(const Box& a, const Box& b) {
  Box m;
  for (int i = 0; i < 3; ++i) {
    m.lo[i] = std::min(a.lo[i], b.lo[i]);
    m.hi[i] = std::max(a.hi[i], b.hi[i]);
  }
  return m;
}

BoundsTree::Box BoundsTree::BoxOf(int32_t ref) const {
  if (ref < 0) return leaves[~ref].box;
  return Merged(nodes[ref].box[0], nodes[ref].box[1]);
}

btDbvtVolume BoundsTree::Bounds() const { return BoxOf(root).Volume(); }

void BoundsTree::Changed(const Box& touched) {
  ++version;
  log[version % kLogged] = {version, touched};
}

void BoundsTree::Reshaped() {
  ++version;
  loggedFrom = version;
}

// Whether `kept` answers q: it came from this tree, q lies inside the box it
// holds, and no change since reached that box. Then it stands as of now.
bool BoundsTree::Holds(Kept& kept, const Box& q) const {
  if (kept.tree != serial.n || kept.version < loggedFrom || version - kept.version >= kLogged) return false;
  for (int i = 0; i < 3; ++i)
    if (!(kept.around.lo[i] <= q.lo[i] && q.hi[i] <= kept.around.hi[i])) return false;
  for (uint64_t v = kept.version + 1; v <= version; ++v)
    if (log[v % kLogged].touched.Meets(kept.around)) return false;
  kept.version = version;
  return true;
}

// A reused node still has its old contents, so the caller fills in all of it. Growing `nodes` may
// move it, so no Node reference may be held across this call.
int32_t BoundsTree::NewNode() {
  if (!freeNodes.empty()) {
    const int32_t n = freeNodes.back();
    freeNodes.pop_back();
    return n;
  }
  nodes.emplace_back();
  return static_cast<int32_t>(nodes.size() - 1);
}

// Links child and parent both ways but leaves the bounds alone; the caller sets the parent's box
// for that side.
void BoundsTree::Attach(int32_t ref, int32_t parent, int32_t side) {
  if (ref < 0) {
    leaves[~ref].parent = parent;
    leaves[~ref].side = side;
  } else {
    nodes[ref].parent = parent;
    nodes[ref].side = side;
  }
  if (parent == kNone)
    root = ref;
  else
    nodes[parent].child[side] = ref;
}

// Recomputes each box from the two below it, so bounds can shrink as well as grow.
void BoundsTree::RefitAbove(int32_t n) {
  while (nodes[n].parent != kNone) {
    const Box merged = Merged(nodes[n].box[0], nodes[n].box[1]);
    Node& up = nodes[nodes[n].parent];
    Box& held = up.box[nodes[n].side];
    if (held == merged) return;  // nothing above changes either
    held = merged;
    n = nodes[n].parent;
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
    leafData.emplace_back();
  }
  const Box box = Box::Of(volume);
  leaves[leaf] = LeafSlot{box, kNone, 0, true};
  leafData[leaf] = data;
  ++changes;
  const int32_t ref = ~leaf;
  if (root == kNone) {
    Changed(box);
    Attach(ref, kNone, 0);
    return leaf;
  }
  // Down to the leaf nearest the new one, which becomes its sibling.
  int32_t above = kNone, side = 0, sibling = root;
  while (sibling >= 0) {
    const Node& n = nodes[sibling];
    const int s = Proximity(box.lo, box.hi, n.box[0].lo, n.box[0].hi) <
                          Proximity(box.lo, box.hi, n.box[1].lo, n.box[1].hi)
                      ? 0
                      : 1;
    above = sibling;
    side = s;
    sibling = n.child[s];
  }
  // The sibling goes one level down, later in the walk.
  Changed(Merged(box, leaves[~sibling].box));
  const int32_t n = NewNode();
  nodes[n].box[0] = leaves[~sibling].box;
  nodes[n].box[1] = box;
  Attach(n, above, side);
  Attach(sibling, n, 0);
  Attach(ref, n, 1);
  if (above != kNone) {
    nodes[above].box[side] = Merged(nodes[n].box[0], nodes[n].box[1]);
    RefitAbove(above);
  }
  return leaf;
}

void BoundsTree::Update(Leaf leaf, const btDbvtVolume& volume) {
  LeafSlot& slot = leaves[leaf];
  const Box was = slot.box;
  slot.box = Box::Of(volume);
  ++changes;
  Changed(Merged(was, slot.box));
  if (slot.parent == kNone) return;
  nodes[slot.parent].box[slot.side] = slot.box;
  RefitAbove(slot.parent);
}

void BoundsTree::Remove(Leaf leaf) {
  const int32_t parent = leaves[leaf].parent, side = leaves[leaf].side;
  const Box was = leaves[leaf].box;
  leaves[leaf] = LeafSlot{};
  leafData[leaf] = nullptr;
  freeLeaves.push_back(leaf);
  if (parent == kNone) {
    Changed(was);
    root = kNone;
    return;
  }
  // Its sibling takes its parent's place: a leaf then comes earlier in the
  // walk; an inner node where its parent was keeps its place.
  const Node p = nodes[parent];
  freeNodes.push_back(parent);
  const int32_t sibling = p.child[1 - side];
  Changed(sibling < 0 ? Merged(was, leaves[~sibling].box) : was);
  Attach(sibling, p.parent, p.side);
  if (p.parent == kNone) return;
  nodes[p.parent].box[p.side] = p.box[1 - side];
  RefitAbove(p.parent);
}

void BoundsTree::Clear() {
  nodes.clear();
  leaves.clear();
  leafData.clear();
  freeNodes.clear();
  freeLeaves.clear();
  root = kNone;
  changes = 0;
  Reshaped();
}

void BoundsTree::KeepBalanced() {
  // With 100 leaves, the 26th change triggers a rebuild (104 > 100); with 20 leaves the floor of
  // 16 decides, and it is the 17th.
  if (changes > 16 && changes * 4 > static_cast<size_t>(Leaves())) Rebuild();
}

void BoundsTree::Rebuild() {
  changes = 0;
  Reshaped();
  scratch.clear();
  for (size_t i = 0; i < leaves.size(); ++i)
    if (leaves[i].live) scratch.push_back(~static_cast<int32_t>(i));
  nodes.clear();
  freeNodes.clear();
  root = kNone;
  if (scratch.empty()) return;
  nodes.reserve(scratch.size());
  Attach(Build(scratch.data(), scratch.data() + scratch.size()), kNone, 0);
}

// Splits at the median along the longest side of the leaves' centres, nodes
// numbered depth first. The order is total (ties by leaf), so every build of
// the same leaves gives the same tree whatever the standard library.
int32_t BoundsTree::Build(int32_t* first, int32_t* last) {
  if (last - first == 1) return *first;
  auto centre = [&](int32_t ref, int axis) {
    const Box& b = leaves[~ref].box;
    return b.lo[axis] + b.hi[axis];
  };
  float lo[3], hi[3];
  for (int i = 0; i < 3; ++i) lo[i] = hi[i] = centre(*first, i);
  for (int32_t* r = first + 1; r != last; ++r)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], centre(*r, i));
      hi[i] = std::max(hi[i], centre(*r, i));
    }
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (hi[i] - lo[i] > hi[axis] - lo[axis]) axis = i;
  std::sort(first, last, [&](int32_t a, int32_t b) {
    const float ca = centre(a, axis), cb = centre(b, axis);
    return ca < cb || (ca == cb && a > b);  // refs are ~index: a > b is the lower leaf
  });
  // Taken before the children are built, which puts a parent ahead of its subtree in the array.
  const int32_t n = NewNode();
  // Halving by count keeps the depth logarithmic even when centres coincide: 5 leaves split into 2
  // and 3.
  int32_t* mid = first + (last - first) / 2;
  const int32_t c0 = Build(first, mid);
  const int32_t c1 = Build(mid, last);
  Attach(c0, n, 0);
  Attach(c1, n, 1);
  // Both subtrees are finished by now, so BoxOf can merge the bounds their top nodes hold.
  nodes[n].box[0] = BoxOf(c0);
  nodes[n].box[1] = BoxOf(c1);
  return n;
}

}  // namespace engine::collision
