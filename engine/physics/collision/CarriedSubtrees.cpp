// CollisionScene: parts of a body that move as a whole (a wobbling cone with
// its decorations), carried by their bounds and re-read only where they meet
// something. See LazySubtree.

#include "engine/physics/collision/SceneState.h"

#include <cstring>

namespace engine {

namespace {

// A lone collider's look at a body's subtrees reaches this many times its
// own half size further on every side, and is kept (see SubtreesNear).
constexpr btScalar kNearMargin = 1;

// The body's frame now (see BodyFrame), counted afresh when it changed.
void WatchFrame(CollisionGroup& body) {
  const btMatrix3x3 axes = InBody(body.world, body.root->GetTransform().LocalToWorld()).m;
  if (axes == body.frame.axes) return;
  body.frame.axes = axes;
  if (++body.frame.count == 0) body.frame.count = 1;
}

// Anchors a stale subtree at the move just worked out in full (`inBody`: its
// root's pose in body space now), when a change of the root's scale alone
// can carry it from there: the root's axes lie exactly along the body's, and
// the move is a diagonal map. Anything less exact keeps the full path.
void Anchor(LazySubtree& lazy, const Transform& root, const Affine& inBody, uint32_t frame) {
  lazy.anchor.frame = 0;
  const btMatrix3x3& m = lazy.moved.m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (r != c && m[r][c] != 0) return;
  ScaleAnchor a;
  bool taken[3] = {false, false, false};
  for (int c = 0; c < 3; ++c) {
    int along = -1;
    for (int r = 0; r < 3; ++r) {
      if (inBody.m[r][c] == 0) continue;
      if (along >= 0) return;
      along = r;
    }
    if (along < 0 || taken[along]) return;
    taken[along] = true;
    a.axis[along] = static_cast<uint8_t>(c);
  }
  a.straight = a.axis[0] == 0 && a.axis[1] == 1 && a.axis[2] == 2;
  a.position = root.LocalPosition();
  a.rotation = root.LocalRotation();
  const Vec3 scale = root.LocalScale();
  const float local[3] = {scale.x, scale.y, scale.z};
  for (int i = 0; i < 3; ++i) {
    a.scale[i] = local[a.axis[i]];
    if (!std::isfinite(a.scale[i]) || a.scale[i] == 0) return;
    a.origin[i] = inBody.t[i];
    a.diagonal[i] = m[i][i];
    a.lever[i] = lazy.moved.t[i] - a.origin[i];
  }
  a.frame = frame;
  lazy.anchor = a;
}

// A stale subtree whose root changed only its scale since it was anchored (in
// a body whose frame stayed): its move from the anchor's, and its bounds
// carried by it into `carried`. False where anything else changed; then the
// move is worked out in full.
bool CarryByScale(LazySubtree& lazy, const Transform& root, uint32_t frame, btDbvtVolume& carried) {
  const ScaleAnchor& a = lazy.anchor;
  // Compared bit for bit: the same bits make the same full move.
  const Vec3 position = root.LocalPosition();
  const Quat rotation = root.LocalRotation();
  if (a.frame != frame || std::memcmp(&position, &a.position, sizeof position) != 0 ||
      std::memcmp(&rotation, &a.rotation, sizeof rotation) != 0)
    return false;
  const Vec3 now = root.LocalScale();
  btScalar k[3] = {now.x, now.y, now.z};
  if (!a.straight) {
    const btScalar local[3] = {k[0], k[1], k[2]};
    for (int i = 0; i < 3; ++i) k[i] = local[a.axis[i]];
  }
  btScalar m[3], t[3];
  for (int i = 0; i < 3; ++i) {
    k[i] /= a.scale[i];
    m[i] = k[i] * a.diagonal[i];
    t[i] = k[i] * a.lever[i] + a.origin[i];
  }
  // Its other entries stay the zeros they were when it was anchored.
  for (int i = 0; i < 3; ++i) lazy.moved.m[i][i] = m[i];
  lazy.moved.t.setValue(t[0], t[1], t[2]);
  carried = MapDiagonal(lazy.moved, lazy.bound);
  return true;
}

}  // namespace

LazySubtree* CollisionScene::FindLazy(CollisionGroup& body, GameObject& go, ObjectInfo* info) {
  if (!info) info = s->objects.Find(&go);
  if (info && info->lazy && info->lazy->body == &body) return info->lazy;
  // Out of line: every move of a wobbling cone asks, and finds it above.
  return [&]() __attribute__((noinline)) -> LazySubtree* {
    LazySubtree* lazy = body.lazy.Find(&go);
    if (!lazy) return nullptr;
    if (lazy->object.Get() != &go) {
      // The address of a dead root: a stranger's.
      Forget(body, go);
      return nullptr;
    }
    return lazy;
  }();
}

// A subtree about to go: its root's shortcut to it goes first. A dead root's
// entry was cleared when its colliders left, so only a live one is asked.
void CollisionScene::Uncache(LazySubtree& lazy) {
  if (lazy.object.Get() != lazy.go) return;
  if (ObjectInfo* info = s->objects.Find(lazy.go); info && info->lazy == &lazy) info->lazy = nullptr;
}

LazySubtree* CollisionScene::LazyAbove(CollisionGroup& body, GameObject& go, bool includeSelf) {
  if (body.lazy.Empty()) return nullptr;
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
  std::vector<SubtreeMember>& members = lazy.members;
  std::vector<SubtreeMember>::iterator m;
  if (p.lazy != &lazy) {
    LeaveSubtree(p);
    if (p.leaf) body.tree.remove(p.leaf);
    p.leaf = nullptr;
    p.lazy = &lazy;
    // After the members of its layer and those below: most often at the end
    // (a decoration on a cone), which is asked first, since a search through
    // a long list of decorations reads far apart.
    auto at = members.end();
    if (!members.empty() && members.back().layer > p.layer)
      at = std::upper_bound(members.begin(), members.end(), p.layer,
                            [](uint8_t l, const SubtreeMember& e) { return l < e.layer; });
    m = members.insert(at, {&p, kNoVolume, false, p.layer, p.id});
    lazy.layers |= LayerMatrix::Bit(p.layer);
  } else {
    // From the end, where the latest are.
    m = std::find_if(members.rbegin(), members.rend(),
                     [&](const SubtreeMember& e) { return e.proxy == &p; }).base() - 1;
  }
  m->bound = Map(undo, p.volume);
  m->exact = p.exact && KeepsAxes(undo.m);
  // Only a member at the front, or one more of the first layer, changes the head.
  if (m == members.begin() || m->layer == lazy.head.layer) KeepHead(lazy);
  lazy.anyOut = lazy.anyOut || p.outOfRange;
  if (lazy.any)
    Merge(lazy.bound, m->bound, lazy.bound);
  else
    lazy.bound = m->bound;
  lazy.any = true;
  if (lazy.carryable && !LinesUp(rootWorld, pose, p)) lazy.carryable = false;
  // A stale subtree's leaf is carried at the next sync; a still one holds its bounds now.
  if (!lazy.stale && lazy.leaf != collision::BoundsTree::kNoLeaf) FitLeaf(body, lazy, lazy.bound);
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
  LazySubtree* found = body.lazy.Find(&go);
  if (!found) return;
  LazySubtree& lazy = *found;
  Unstale(body, lazy);
  if (lazy.leaf != collision::BoundsTree::kNoLeaf) body.subtrees.Remove(lazy.leaf);
  // Its colliders go back into the body's tree.
  for (SubtreeMember& m : lazy.members) {
    m.proxy->lazy = nullptr;
    body.unplaced.push_back(m.proxy);
  }
  if (!lazy.members.empty()) QueueSync(body);
  Uncache(lazy);
  body.lazy.Erase(&go);
}

void CollisionScene::ForgetAll(CollisionGroup& body) {
  body.lazy.ForEach([&](LazySubtree& lazy) {
    for (SubtreeMember& m : lazy.members) {
      m.proxy->lazy = nullptr;
      body.unplaced.push_back(m.proxy);
    }
    Uncache(lazy);
  });
  body.subtrees.Clear();
  body.stale.clear();
  body.unplacedSubtrees.clear();
  body.lazy.Clear();
  QueueSync(body);
}

void CollisionScene::LeaveSubtree(ColliderProxy& p) {
  if (!p.lazy) return;
  // Members keep their layer order; teardown removes the newest first, so the
  // search starts at the back.
  auto& list = p.lazy->members;
  auto it = std::find_if(list.rbegin(), list.rend(), [&](const SubtreeMember& m) { return m.proxy == &p; });
  if (it != list.rend()) list.erase(std::next(it).base());
  KeepHead(*p.lazy);
  p.lazy = nullptr;
}

// Forgets every subtree without putting its colliders back (they are leaving).
void CollisionScene::DropSubtrees(CollisionGroup& body) {
  body.lazy.ForEach([&](LazySubtree& lazy) {
    for (SubtreeMember& m : lazy.members) m.proxy->lazy = nullptr;
    Uncache(lazy);
  });
  body.subtrees.Clear();
  body.stale.clear();
  body.unplacedSubtrees.clear();
  body.lazy.Clear();
}

void CollisionScene::SettleAbove(CollisionGroup& body, GameObject& go, bool includeSelf) {
  if (body.lazy.Empty()) return;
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
  lazy.anyOut = false;
  for (size_t i = 0; i < lazy.members.size(); ++i) {
    ColliderProxy& p = *lazy.members[i].proxy;
    UpdateMember(body, p, pose);
    lazy.anyOut = lazy.anyOut || p.outOfRange;
    lazy.members[i].bound = p.volume;
    lazy.members[i].exact = p.exact;
    if (i)
      Merge(bound, p.volume, bound);
    else
      bound = p.volume;
  }
  KeepHead(lazy);
  Unstale(body, lazy);
  lazy.anchor.frame = 0;  // its move starts afresh
  if (!Invert(InBody(pose, root->GetTransform().LocalToWorld()), lazy.back)) {
    Forget(body, *root);
    return;
  }
  lazy.parent = root->GetTransform().Parent();
  lazy.bound = bound;
  lazy.any = !lazy.members.empty();
  lazy.carryable = LinedUp(root->GetTransform().LocalToWorld(), pose, lazy.members);
  if (lazy.leaf != collision::BoundsTree::kNoLeaf) FitLeaf(body, lazy, bound);
}

void CollisionScene::RefreshStale(CollisionGroup& body) {
  std::vector<GameObject*> roots;
  for (LazySubtree* lazy : body.stale) roots.push_back(lazy->go);
  for (GameObject* go : roots) {
    LazySubtree* lazy = body.lazy.Find(go);
    if (lazy && lazy->stale) Refresh(body, *lazy);
  }
}

// Sync time: new subtrees get their leaves, and stale ones carry theirs
// along with their roots.
void CollisionScene::CarryStale(CollisionGroup& body) {
  if (body.stale.empty() && body.unplacedSubtrees.empty()) return;
  WatchFrame(body);
  const uint32_t frame = body.frame.count;
  std::vector<GameObject*>& unsure = s->staleRoots;
  unsure.clear();
  // Two stages: a subtree further ahead, then the root object it names.
  constexpr size_t kAhead = 4;
  const size_t count = body.stale.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count) PrefetchLazy(body.stale[i + 2 * kAhead]);
    if (i + kAhead < count) PrefetchObject(body.stale[i + kAhead]->go);
    LazySubtree* lazy = body.stale[i];
    GameObject* go = lazy->go;
    // A root that died, went inactive or changed parent is re-read instead;
    // one whose move this Sync took in holds.
    if (lazy->heardAt != s->takeIns && !RootHolds(*lazy)) {
      unsure.push_back(go);
      continue;
    }
    const Transform& t = go->GetTransform();
    // A wobble (its scale alone changed since the last full carry) keeps the
    // root's axes square: its colliders still line up, and it is carried
    // with a few products.
    btDbvtVolume scaled;
    if (lazy->carryable && !lazy->anyOut && CarryByScale(*lazy, t, frame, scaled)) {
      if (lazy->leaf != collision::BoundsTree::kNoLeaf) FitLeaf(body, *lazy, scaled);
      continue;
    }
    const Mat4 world = UncachedWorld(t);
    if (!Carryable(*lazy, world)) {
      unsure.push_back(go);
      continue;
    }
    if (lazy->anyOut) {
      unsure.push_back(go);  // re-read until each of its colliders is back in range
      continue;
    }
    const Affine inBody = InBody(body.world, world);
    lazy->moved = Then(inBody, lazy->back);
    Anchor(*lazy, t, inBody, frame);
    if (lazy->leaf == collision::BoundsTree::kNoLeaf) continue;  // placed below
    const btDbvtVolume carried = Map(lazy->moved, lazy->bound);
    FitLeaf(body, *lazy, carried);
  }
  // Refresh can forget other subtrees, so each is looked up again.
  for (GameObject* go : unsure) {
    LazySubtree* lazy = body.lazy.Find(go);
    if (lazy && lazy->stale) Refresh(body, *lazy);
  }
  // Every root still stale holds; Detect, which comes next, need not ask again.
  body.carriedAt = s->syncs;
  // New subtrees (cones along a stack) arrive in order; shuffled they keep
  // the tree balanced.
  s->groups.Shuffle(body.unplacedSubtrees);
  for (GameObject* go : body.unplacedSubtrees) {
    LazySubtree* found = body.lazy.Find(go);
    if (!found || found->leaf != collision::BoundsTree::kNoLeaf) continue;
    LazySubtree& lazy = *found;
    const btDbvtVolume carried = lazy.stale ? Map(lazy.moved, lazy.bound) : lazy.bound;
    PlaceLeaf(body, lazy, carried);
  }
  body.unplacedSubtrees.clear();
  body.subtrees.KeepBalanced();
}

// Subtrees of `body` whose leaves meet `volume` (body space), by root. For a
// `lone` collider's bounds, answered from what its last look kept where that
// holds: the same subtrees in the same order.
void CollisionScene::SubtreesNear(CollisionGroup& body, const btDbvtVolume& volume,
                                  std::vector<LazySubtree*>& hits, CollisionGroup* lone) {
  hits.clear();
  auto hit = [&](void* data) {
    auto* lazy = static_cast<LazySubtree*>(data);
    PrefetchForTest(lazy);  // a caller tests it next
    hits.push_back(lazy);
  };
  if (!lone) {
    body.subtrees.Query(volume, hit);
    return;
  }
  // Grown by its own size: a collider a body slides past keeps its answer
  // for as many steps as the body takes to move that far.
  const btVector3 e = volume.Extents();
  const btScalar margin = kNearMargin * std::max({e.x(), e.y(), e.z()});
  body.subtrees.QueryNear(volume, std::isfinite(margin) ? margin : 0, lone->nearSubtrees, hit);
}

}  // namespace engine
