// CollisionScene: groups in Bullet's broadphase (a body with its colliders
// in a tree in body space, or one collider alone), their members, and Sync,
// which brings the broadphase up to the moves taken in. The groups
// themselves and Bullet's world are the group table's (GroupTable.h).

#include "engine/physics/collision/SceneState.h"

namespace engine {

void CollisionScene::DeleteGroup(CollisionGroup& g) {
  s->groups.Leave(g);
  EraseTouches(g);
  s->groups.Delete(g);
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
  s->groups.Join(g);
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
    s->groups.Leave(g);
    g.layers = g.pairsWith = 0;
  }
  QueueSync(g);
}

void CollisionScene::MakeLone(ColliderProxy& p) {
  CollisionGroup& g = s->groups.New(nullptr, *p.object);
  g.lone = &p;
  p.group = &g;
  g.layers = LayerMatrix::Bit(p.layer);
  g.pairsWith = s->layers.Mask(p.layer);
  UpdateLone(g);
  s->groups.Join(g);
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

// Most calls find the group queued already: those return before reaching the table.
void CollisionScene::QueueSync(CollisionGroup& g) {
  if (!g.queued) s->groups.QueueSync(g);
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
  s->groups.Shuffle(g.unplaced);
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
      s->groups.Rejoin(g);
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
    s->groups.StandOut(g);
    EraseTouches(g);  // as if switched off: coming back gives a fresh enter
  } else if (g.inWorld) {
    s->groups.SendBounds(g);
  } else if (g.wanted && wasOut) {
    s->groups.Return(g);  // back in range
  }
  s->groups.QueuePairs(g);
}

void CollisionScene::Sync() {
  ProcessMoves();
  ++s->syncs;
  s->lastSynced = 0;
  // SyncGroup never queues more groups, so the list is stable while walked.
  s->groups.TakeSyncs([this](CollisionGroup& g) { SyncGroup(g); });
  s->groups.FlushAdds();
}

}  // namespace engine
