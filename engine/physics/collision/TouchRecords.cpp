// CollisionScene: touching pairs confirmed and ended in the touch table
// (TouchTable.h), and the groups' lists of them kept tidy.

#include "engine/physics/collision/SceneState.h"

namespace engine {

void CollisionScene::Confirm(ColliderProxy& p, ColliderProxy& q, CollisionGroup& gp,
                             CollisionGroup& gq) {
  Confirm(p, p.id, q, gp, gq);
}

// `pid` is p's id: a pair that goes on touching needs nothing else of p.
void CollisionScene::Confirm(ColliderProxy& p, uint32_t pid, ColliderProxy& q, CollisionGroup& gp,
                             CollisionGroup& gq) {
  const uint64_t key = PairKey(pid, q.id);
  if (s->touches.Confirm(key, gp.id, gp.touches, gq.id, gq.touches))
    s->began.push_back({key, pid < q.id ? &p : &q, pid < q.id ? &q : &p});
}

// After a re-test of `g`'s pairs: touches of `g` that were not seen have ended.
void CollisionScene::ExpireTouches(CollisionGroup& g) {
  s->touches.Expire(g.id, g.touches, [&](uint32_t other) { NoteStale(other); });
  g.staleTouches = 0;
}

void CollisionScene::EraseTouches(CollisionGroup& g) {
  s->touches.EndAll(g.id, g.touches, [&](uint32_t other) { NoteStale(other); });
}

// Ended touches stay listed with the other group until it is re-tested; a
// group that never moves sweeps its list once it is mostly stale.
void CollisionScene::NoteStale(uint32_t groupId) {
  CollisionGroup* g = s->groups.Find(groupId);
  if (g && ++g->staleTouches > 32 && g->staleTouches * 2 > g->touches.size()) DropStale(*g);
}

void CollisionScene::DropStale(CollisionGroup& g) {
  s->touches.Sweep(g.id, g.touches);
  g.staleTouches = 0;
}

std::vector<std::pair<Collider*, Collider*>> CollisionScene::TouchingPairs() const {
  std::vector<uint64_t> keys;
  s->touches.ForEachKey([&](uint64_t key) { keys.push_back(key); });
  std::sort(keys.begin(), keys.end());
  std::vector<std::pair<Collider*, Collider*>> out;
  for (uint64_t key : keys) {
    auto* a = s->proxies.Find(static_cast<uint32_t>(key >> 32));
    auto* b = s->proxies.Find(static_cast<uint32_t>(key & 0xffffffffu));
    if (a && b) out.emplace_back((*a)->collider, (*b)->collider);
  }
  return out;
}

}  // namespace engine
