// CollisionScene: transform moves, queued as they happen and turned into
// pose updates at the next Sync.

#include "engine/physics/collision/SceneState.h"

namespace engine {

void CollisionScene::QueueMove(GameObject& go, bool direct) { s->moves.Add(go, direct); }

void CollisionScene::ProcessMoves() {
  ++s->takeIns;  // counted even when empty: a Sync's own call tells its moves from earlier ones
  if (s->moves.Empty()) return;
  // Each move visits its object once, as the queue takes it in; a body root
  // moved indirectly (with an ancestor) only needs its pose sent again.
  auto find = [this](GameObject* go) { return s->objects.Find(go); };
  auto indirect = [this](GameObject& go) {
    if (ObjectInfo* info = s->objects.Find(&go); info && info->body) QueueSync(*info->body);
  };
  std::vector<Move>& directs = s->moves.Take(find, indirect);
  constexpr size_t kAhead = MoveQueue::kAhead;
  const bool fetch = s->moves.Many();
  // A move whose ancestor (below its body) moved too is covered by it: it is
  // read into that ancestor's subtree once the ancestor has been taken in, so
  // it waits; the others are taken in at once. The entries of moves that had
  // none stay without one: taking moves in registers nothing.
  // ProcessDirect reads a move's entry and the subtree it names; those of
  // moves a little ahead are fetched meanwhile (a subtree named then may be
  // gone by the time its move is taken in: only its address is used here).
  // Moves of siblings (a stack's cones, one after another) walk up the same
  // way: the body and whether an ancestor moved hold for every move with
  // the same parent, since nothing read on the way changes while moves are
  // taken in (see below).
  Transform* lastParent = nullptr;
  CollisionGroup* lastOwner = nullptr;
  bool lastCovered = false;
  for (size_t i = 0; i < directs.size(); ++i) {
    if (fetch && i + kAhead < directs.size())
      if (const LazySubtree* ahead = directs[i + kAhead].lazy) {
        __builtin_prefetch(directs[i + kAhead].info);
        PrefetchLazy(ahead, 1);
        __builtin_prefetch(&ahead->heardAt);  // written when its move is taken in
      }
    Move& m = directs[i];
    if (m.info && m.info->body) {
      // A body root: its colliders keep their places in body space.
      QueueSync(*m.info->body);
      continue;
    }
    if (m.parent && m.parent == lastParent) {
      m.owner = lastOwner;
      m.covered = lastCovered;
    } else {
      for (Transform* t = m.parent; t; t = t->Parent()) {
        GameObject& up = t->GetGameObject();
        ObjectInfo* upInfo = s->objects.Find(&up);
        if (upInfo && upInfo->body) {
          m.owner = upInfo->body;
          break;
        }
        if (s->moves.MovedNow(up)) m.covered = true;
      }
      lastParent = m.parent;
      lastOwner = m.owner;
      lastCovered = m.covered;
    }
    // Taking a move in changes no body and no batch number read above, so
    // the moves after it are judged as before.
    if (m.covered)
      s->moves.Defer(m);
    else
      ProcessDirect(m);
  }
  for (const Move& m : s->moves.Deferred()) ProcessDirect(m);
}

void CollisionScene::ProcessDirect(const Move& move) {
  GameObject& go = *move.go;
  CollisionGroup* owner = move.owner;
  if (!owner) {
    Walk(go, nullptr);
    return;
  }
  // The root of a subtree that keeps its parent goes stale, and its bounds are
  // carried at the sync. Subtrees never nest, so none lies above it: the
  // common move (a wobbling cone) needs no walk up the hierarchy.
  if (LazySubtree* lazy = FindLazy(*owner, go, move.info); lazy && lazy->parent == move.parent) {
    lazy->heardAt = s->takeIns;
    if (!lazy->stale) {
      lazy->stale = true;
      lazy->staleIndex = owner->stale.size();
      owner->stale.push_back(lazy);
    }
    QueueSync(*owner);
    return;
  }
  // A move inside a subtree is read into it; otherwise the subtrees above no
  // longer hold this one where their bounds say.
  if (LazySubtree* holder = LazyAbove(*owner, go, false); holder && RejoinBelow(*owner, *holder, go))
    return;
  SettleAbove(*owner, go, false);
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
  KeepHead(lazy);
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

}  // namespace engine
