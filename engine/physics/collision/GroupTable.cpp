// The group table: groups by id, and their places in Bullet's world.

#include "engine/physics/collision/GroupTable.h"

#include <algorithm>

namespace engine::collision {

GroupTable::GroupTable() {
  // Fixed thresholds: the relative ones would ask a body's whole bounds.
  dispatcher.setDispatcherFlags(0);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  world.setForceUpdateAllAabbs(false);
}

CollisionGroup& GroupTable::New(Rigidbody* body, GameObject& root) {
  auto owned = std::make_unique<CollisionGroup>();
  CollisionGroup& g = *owned;
  g.id = nextGroupId++;
  g.body = body;
  g.root = &root;
  g.object.setUserPointer(&g);
  // Nothing here sleeps: Bullet skips pairs of inactive objects.
  g.object.setActivationState(DISABLE_DEACTIVATION);
  if (body) {
    g.bounds = std::make_unique<BodyBounds>(g.tree, g.subtrees);
    g.object.setCollisionShape(g.bounds.get());
  }
  groups.emplace(g.id, std::move(owned));
  return g;
}

void GroupTable::Delete(CollisionGroup& g) {
  Leave(g);
  groups.erase(g.id);  // queues hold ids, so nothing dangles
}

void GroupTable::Clear() {
  for (auto& [id, g] : groups)
    if (g->inWorld) world.removeCollisionObject(&g->object);
  groups.clear();
  syncQueue.clear();
  pairQueue.clear();
  pendingAdds.clear();
}

void GroupTable::Join(CollisionGroup& g) {
  if (g.wanted) return;
  g.wanted = true;
  if (!g.inWorld) pendingAdds.push_back(g.id);
}

void GroupTable::Leave(CollisionGroup& g) {
  g.wanted = false;
  if (!g.inWorld) return;
  world.removeCollisionObject(&g.object);
  g.inWorld = false;
}

// Bullet's trees take leaves one at a time, and leaves that arrive in order
// along a line (a level's machines, front to back) make a lopsided tree whose
// every query is linear. Groups that joined since the last Sync enter in a
// shuffled order instead (and so do a body's new colliders and subtrees,
// see Broadphase.cpp and CarriedSubtrees.cpp).
void GroupTable::FlushAdds() {
  std::vector<uint32_t>& ids = pendingAdds;
  Shuffle(ids);
  for (uint32_t id : ids) {
    CollisionGroup* g = Find(id);
    if (!g || !g->wanted || g->inWorld) continue;
    g->object.setWorldTransform(g->world);
    if (!Usable(*g)) continue;
    // Which pairs it takes part in is LayerFilter's to say.
    world.addCollisionObject(&g->object);
    g->inWorld = true;
  }
  ids.clear();
}

void GroupTable::FindPairs() {
  world.computeOverlappingPairs();
  // Colliders that stay put move into the broadphase's static tree a couple of
  // steps after they were added, one by one; rebuild it after a batch (a level).
  btDbvt& statics = broadphase.m_sets[1];
  if (statics.m_leaves < staticLeaves) staticLeaves = statics.m_leaves;
  if (statics.m_leaves > staticLeaves + std::max(16, staticLeaves / 4)) {
    statics.optimizeTopDown(kBottomUpLeaves);
    staticLeaves = statics.m_leaves;
  }
}

// Bullet searches its trees for a moved object's pairs each time the object's
// bounds leave the box it last had, and finds again every pair it already
// has: a stack reaching over a hundred machines would do that every step. So
// a group's bounds go to Bullet with room to move, and again only once they
// leave that room, or shrink well inside it. Pairs are tested collider by
// collider, so the room changes no contact.
void GroupTable::SendBounds(CollisionGroup& g) {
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
  broadphase.setAabb(proxy, lo, hi, &dispatcher);
}

}  // namespace engine::collision
