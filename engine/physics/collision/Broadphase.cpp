// CollisionScene: groups in Bullet's broadphase (a body with its colliders
// in a tree in body space, or one collider alone), their members, and Sync,
// which brings the broadphase up to the moves taken in.

#include "engine/physics/collision/SceneState.h"

namespace engine {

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
    if (!Usable(*g)) continue;
    // Which pairs it takes part in is LayerFilter's to say.
    s->world.addCollisionObject(&g->object);
    g->inWorld = true;
  }
  ids.clear();
}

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
    p.volume = BoundsIn(p.shape.get(), p.local);
  }
  // Out of range (in body space; the body's own pose is checked in SyncGroup):
  // this collider alone is left out until it is back.
  const bool out = !InRange(p.volume.Mins(), p.volume.Maxs());
  if (out && !p.outOfRange)
    Log::Error(p.object->Path(), ": collider left out of physics: bounds not finite or beyond ",
               kFarthest, " units");
  p.outOfRange = out;
  if (out) {
    p.volume = kNowhere;
    p.exact = false;
  }
  // Re-inserting a moved leaf from the root lands it next to its neighbours,
  // so moves do not unbalance the tree; only new leaves count (see KeepBalanced).
  if (p.leaf && RefitLeaf(p.leaf, p.volume)) {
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
    if (g.wanted) g.object.setWorldTransform(g.world);
    // Bounds carried out of range: re-read, so that only the colliders out of
    // range are left out, not the whole body.
    if (g.wanted && !g.stale.empty() && !Usable(g, true)) RefreshStale(g);
  } else {
    UpdateLone(g);
  }
  const bool wasOut = g.outOfRange;
  if (g.wanted && !Usable(g)) {
    if (g.inWorld) s->world.removeCollisionObject(&g.object);
    g.inWorld = false;
    EraseTouches(g);  // as if switched off: coming back gives a fresh enter
  } else if (g.inWorld) {
    SendBounds(g);
  } else if (g.wanted && wasOut) {
    s->pendingAdds.push_back(g.id);  // back in range
  }
  if (!g.pairsDirty) {
    g.pairsDirty = true;
    s->pairQueue.push_back(g.id);
  }
}

// Bullet searches its trees for a moved object's pairs each time the object's
// bounds leave the box it last had, and finds again every pair it already
// has: a stack reaching over a hundred machines would do that every step. So
// a group's bounds go to Bullet with room to move, and again only once they
// leave that room, or shrink well inside it. Pairs are tested collider by
// collider, so the room changes no contact.
void CollisionScene::SendBounds(CollisionGroup& g) {
  btVector3 lo, hi;
  g.object.getCollisionShape()->getAabb(g.object.getWorldTransform(), lo, hi);
  // As Bullet pads what it is sent, so that its pairs include shapes about to touch.
  const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= pad;
  hi += pad;
  btBroadphaseProxy* proxy = g.object.getBroadphaseHandle();
  const btVector3 size = hi - lo;
  const btScalar room = std::min(kMaxRoom, kRoomShare * size[size.maxAxis()]);
  const btVector3 most(2 * room, 2 * room, 2 * room);
  // Sent every time all the same, the last box again while it holds: an
  // object Bullet hears nothing of for two steps moves to its tree of
  // objects at rest, and then a hundred steps of that tree's upkeep follow.
  const btDbvtVolume sent = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  if (!sent.Contain(btDbvtVolume::FromMM(lo, hi)) ||
      !btDbvtVolume::FromMM(lo - most, hi + most).Contain(sent)) {
    const btVector3 r(room, room, room);
    lo -= r;
    hi += r;
  } else {
    lo = proxy->m_aabbMin;
    hi = proxy->m_aabbMax;
  }
  s->broadphase.setAabb(proxy, lo, hi, &s->dispatcher);
}

void CollisionScene::Sync() {
  ProcessMoves();
  ++s->syncs;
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

}  // namespace engine
