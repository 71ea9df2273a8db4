// CollisionScene: the record of each touching pair, kept between steps, so a
// pair reports once when it begins; touches not seen again end.

#include "engine/physics/collision/CollisionParts.h"

namespace engine {

void CollisionScene::Confirm(ColliderProxy& p, ColliderProxy& q, CollisionGroup& gp,
                             CollisionGroup& gq) {
  Confirm(p, p.id, q, gp, gq);
}

// `pid` is p's id: a pair that goes on touching needs nothing else of p.
void CollisionScene::Confirm(ColliderProxy& p, uint32_t pid, ColliderProxy& q, CollisionGroup& gp,
                             CollisionGroup& gq) {
  const uint64_t key = PairKey(pid, q.id);
  auto [touch, inserted] = s->touches.TryEmplace(key);
  State::Touch& t = *touch;
  if (inserted) {
    t.serial = s->nextSerial++;
    gp.touches.emplace_back(key, t.serial);
    gq.touches.emplace_back(key, t.serial);
    s->began.push_back({key, pid < q.id ? &p : &q, pid < q.id ? &q : &p});
  } else if (!((t.groupA == gp.id && t.groupB == gq.id) ||
               (t.groupA == gq.id && t.groupB == gp.id))) {
    // A collider changed groups while touching: the pair goes on, now listed
    // with the groups it is between.
    if (t.groupA != gp.id && t.groupB != gp.id) gp.touches.emplace_back(key, t.serial);
    if (t.groupA != gq.id && t.groupB != gq.id) gq.touches.emplace_back(key, t.serial);
  }
  t.groupA = gp.id;
  t.groupB = gq.id;
  t.step = static_cast<uint32_t>(s->step);
}

// After a re-test of `g`'s pairs: touches of `g` that were not seen have ended.
void CollisionScene::ExpireTouches(CollisionGroup& g) {
  size_t kept = 0;
  for (size_t i = 0; i < g.touches.size(); ++i) {
    auto [key, serial] = g.touches[i];
    State::Touch* found = s->touches.Find(key);
    if (!found || found->serial != serial) continue;
    State::Touch& t = *found;
    if (t.groupA != g.id && t.groupB != g.id) continue;
    if (t.step != static_cast<uint32_t>(s->step)) {
      const uint32_t other = t.groupA == g.id ? t.groupB : t.groupA;
      s->touches.Erase(key);
      NoteStale(other);
      continue;
    }
    g.touches[kept++] = g.touches[i];
  }
  g.touches.resize(kept);
  g.staleTouches = 0;
}

void CollisionScene::EraseTouches(CollisionGroup& g) {
  for (auto [key, serial] : g.touches) {
    State::Touch* found = s->touches.Find(key);
    if (!found || found->serial != serial) continue;
    State::Touch& t = *found;
    if (t.groupA != g.id && t.groupB != g.id) continue;
    const uint32_t other = t.groupA == g.id ? t.groupB : t.groupA;
    s->touches.Erase(key);
    NoteStale(other);
  }
  g.touches.clear();
}

// Ended touches stay listed with the other group until it is re-tested; a
// group that never moves sweeps its list once it is mostly stale.
void CollisionScene::NoteStale(uint32_t groupId) {
  CollisionGroup* g = FindGroup(groupId);
  if (g && ++g->staleTouches > 32 && g->staleTouches * 2 > g->touches.size()) DropStale(*g);
}

void CollisionScene::DropStale(CollisionGroup& g) {
  size_t kept = 0;
  for (size_t i = 0; i < g.touches.size(); ++i) {
    auto [key, serial] = g.touches[i];
    const State::Touch* t = s->touches.Find(key);
    if (!t || t->serial != serial) continue;
    if (t->groupA != g.id && t->groupB != g.id) continue;
    g.touches[kept++] = g.touches[i];
  }
  g.touches.resize(kept);
  g.staleTouches = 0;
}


std::vector<std::pair<Collider*, Collider*>> CollisionScene::TouchingPairs() const {
  std::vector<uint64_t> keys;
  s->touches.ForEach([&](uint64_t key, const State::Touch&) { keys.push_back(key); });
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
