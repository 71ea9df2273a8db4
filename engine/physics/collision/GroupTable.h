#pragma once
// The groups (a body with its colliders, or one collider alone) by id, and
// Bullet's broadphase and world they sit in: making, finding and deleting
// groups, their queues for the next Sync and the next Detect, joining and
// leaving Bullet's world in a fixed shuffle, and the bounds sent to it. What
// a group's members do is the scene's (Broadphase.cpp).

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/collision/CollisionGroup.h"
#include "engine/physics/collision/CollisionParts.h"

namespace engine {

class Rigidbody;

namespace collision {

// A fixed shuffle (an LCG), so runs repeat exactly.
template <class T>
inline void Shuffle(std::vector<T>& v, uint32_t& state) {
  for (size_t i = v.size(); i > 1; --i) {
    state = 1664525u * state + 1013904223u;
    std::swap(v[i - 1], v[(state >> 8) % i]);
  }
}

struct ObjectCollector final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<btCollisionObject*> out;
};

// The broadphase's pair filter: a pair of groups is kept only if at least one
// is a body and some collider of one pairs with some collider of the other.
struct LayerFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    const auto* ga = static_cast<const CollisionGroup*>(
        static_cast<btCollisionObject*>(a->m_clientObject)->getUserPointer());
    const auto* gb = static_cast<const CollisionGroup*>(
        static_cast<btCollisionObject*>(b->m_clientObject)->getUserPointer());
    return (ga->body || gb->body) && (ga->layers & gb->pairsWith) != 0;
  }
};

// Bullet's pools of contact manifolds and pair algorithms, smaller than its
// default of 4 096 each: filling those touches about 4 MB at every start,
// while contacts here are tested a pair at a time and few are alive at once
// (a full pool falls back to the heap).
inline btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

class GroupTable {
 public:
  GroupTable();
  ~GroupTable() { Clear(); }  // Bullet's world must not outlive the objects in it
  GroupTable(const GroupTable&) = delete;

  /// A new group, numbered after every group before it, not yet in Bullet's world.
  CollisionGroup& New(Rigidbody* body, GameObject& root);
  CollisionGroup* Find(uint32_t id) const {
    auto it = groups.find(id);
    return it == groups.end() ? nullptr : it->second.get();
  }
  /// Takes a group out of Bullet's world and forgets it; queues hold ids, so nothing dangles.
  void Delete(CollisionGroup& group);
  /// Calls f(group) for each group, in no order.
  template <class F>
  void ForEach(F&& f) {
    for (auto& [id, g] : groups) f(*g);
  }
  /// Takes every group out of Bullet's world and forgets it, with the queues.
  void Clear();

  /// The group should be in Bullet's world: it joins at the next FlushAdds.
  void Join(CollisionGroup& group);
  /// The group leaves Bullet's world now, and stays out.
  void Leave(CollisionGroup& group);
  /// The group leaves Bullet's world now and stays wanted (its bounds are not usable).
  void StandOut(CollisionGroup& group) {
    if (group.inWorld) world.removeCollisionObject(&group.object);
    group.inWorld = false;
  }
  /// A group in the world leaves it now and joins again at the next FlushAdds,
  /// where Bullet looks for its pairs afresh.
  void Rejoin(CollisionGroup& group) {
    if (!group.inWorld) return;
    StandOut(group);
    pendingAdds.push_back(group.id);
  }
  /// A wanted group out of the world joins again at the next FlushAdds.
  void Return(CollisionGroup& group) { pendingAdds.push_back(group.id); }
  void FlushAdds();
  /// Sends a group's bounds to the broadphase (see GroupTable.cpp).
  void SendBounds(CollisionGroup& group);

  /// Queues a group for the next Sync, once.
  void QueueSync(CollisionGroup& group) {
    if (group.queued) return;
    group.queued = true;
    syncQueue.push_back(group.id);
  }
  /// Calls f(group) for each group queued for sync that is still there, in the
  /// order they were queued, and empties the queue; f must queue no more.
  template <class F>
  void TakeSyncs(F&& f) {
    for (size_t i = 0; i < syncQueue.size(); ++i) {
      CollisionGroup* g = Find(syncQueue[i]);
      if (!g) continue;
      g->queued = false;
      f(*g);
    }
    syncQueue.clear();
  }
  /// Queues a group's pairs for a re-test at the next Detect, once.
  void QueuePairs(CollisionGroup& group) {
    if (!group.pairsDirty) {
      group.pairsDirty = true;
      pairQueue.push_back(group.id);
    }
  }
  bool PairsQueued() const { return !pairQueue.empty(); }
  /// Calls f(group) for each group whose pairs were queued that is still
  /// there, in the order they were queued, and empties the queue.
  template <class F>
  void TakePairs(F&& f) {
    for (uint32_t id : pairQueue) {
      CollisionGroup* g = Find(id);
      if (!g) continue;
      g->pairsDirty = false;
      f(*g);
    }
    pairQueue.clear();
  }

  /// Brings Bullet's pairs of groups up to the bounds sent.
  void FindPairs();
  btBroadphasePairArray& Pairs() { return broadphase.getOverlappingPairCache()->getOverlappingPairArray(); }
  /// The groups whose bounds in the broadphase meet a box.
  void Overlapping(const btVector3& lo, const btVector3& hi, ObjectCollector& found) {
    broadphase.aabbTest(lo, hi, found);
  }

  /// Shuffles `v` with the table's fixed shuffle (see Shuffle): the groups
  /// joining, a body's new members and its new subtrees draw from one sequence.
  template <class T>
  void Shuffle(std::vector<T>& v) {
    collision::Shuffle(v, shuffleState);
  }

  btCollisionDispatcher& Dispatcher() { return dispatcher; }
  btCollisionWorld& World() { return world; }

 private:
  LayerFilter filter;
  btDefaultCollisionConfiguration config{SmallPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  std::unordered_map<uint32_t, std::unique_ptr<CollisionGroup>> groups;
  uint32_t nextGroupId = 1;
  std::vector<uint32_t> syncQueue, pairQueue;
  // Leaves of the broadphase's static tree when it was last rebuilt.
  int staticLeaves = 0;
  // Groups waiting to join Bullet's world, and the shuffle that joins them.
  std::vector<uint32_t> pendingAdds;
  uint32_t shuffleState = 12345;
};

}  // namespace collision
}  // namespace engine
