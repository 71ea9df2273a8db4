// CollisionScene: Detect. Group pairs whose bounds meet come from Bullet's
// broadphase (layer-filtered there); each is then tested collider by
// collider, through the body's tree and its carried subtrees.

#include "engine/physics/collision/SceneState.h"

namespace engine {

void CollisionScene::Detect(std::vector<std::pair<Collider*, Collider*>>& entered) {
  s->touches.NextStep();
  s->lastCandidates = 0;
  s->groups.FindPairs();
  if (!s->groups.PairsQueued()) return;
  std::vector<State::Began>& began = s->began;
  began.clear();
  btBroadphasePairArray& pairs = s->groups.Pairs();
  std::vector<State::PairToTest>& tests = s->pairTests;
  tests.clear();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphaseProxy* pa = pairs[i].m_pProxy0;
    btBroadphaseProxy* pb = pairs[i].m_pProxy1;
    auto* a = static_cast<CollisionGroup*>(
        static_cast<btCollisionObject*>(pa->m_clientObject)->getUserPointer());
    auto* b = static_cast<CollisionGroup*>(
        static_cast<btCollisionObject*>(pb->m_clientObject)->getUserPointer());
    if (!a->pairsDirty && !b->pairsDirty) continue;
    if (!a->body && !b->body) continue;
    // The broadphase drops separated pairs lazily.
    if (!TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) continue;
    tests.push_back({PairKey(a->id, b->id), a, b});
  }
  // In the order the groups were made rather than the pair cache's (which
  // removals shuffle) or the broadphase's (whose joins are shuffled): a
  // stack's pairs with the machines along a track then come in track order,
  // and each query of the stack's subtrees walks much of the path the one
  // before it took.
  std::sort(tests.begin(), tests.end(),
            [](const State::PairToTest& x, const State::PairToTest& y) { return x.key < y.key; });
  // Each pair's subtrees are looked up a pair ahead of its test, so that what
  // the test reads of them (lines far apart in memory) is fetched while the
  // pair before it is tested.
  LoneLookup* now = &s->lookups[0];
  LoneLookup* next = &s->lookups[1];
  now->body = nullptr;
  if (!tests.empty()) LookAhead(*tests[0].a, *tests[0].b, *now);
  for (size_t i = 0; i < tests.size(); ++i) {
    next->body = nullptr;
    if (i + 1 < tests.size()) LookAhead(*tests[i + 1].a, *tests[i + 1].b, *next);
    TestGroups(*tests[i].a, *tests[i].b, now);
    std::swap(now, next);
  }
  s->groups.TakePairs([this](CollisionGroup& g) { ExpireTouches(g); });
  std::sort(began.begin(), began.end(),
            [](const State::Began& x, const State::Began& y) { return x.key < y.key; });
  for (const State::Began& b : began) entered.emplace_back(b.first->collider, b.second->collider);
}

// The collider of `lone` in the frame of `body`, and the subtrees of `body`
// whose leaves its bounds meet.
void CollisionScene::LookUp(CollisionGroup& body, CollisionGroup& lone, LoneLookup& out) {
  const ColliderProxy& q = *lone.lone;
  out.body = &body;
  out.lone = &lone;
  out.local = body.world.inverseTimes(lone.world);
  out.exact = ExactBounds(q.shape.get(), out.local.getBasis());
  out.bounds = BoundsIn(q.shape.get(), out.local);
  out.version = body.subtrees.Version();
  out.hits.clear();
  if (!body.lazy.Empty()) SubtreesNear(body, out.bounds, out.hits, &lone);
}

// The lookup a body-and-lone-collider pair's test will need, if it is one.
void CollisionScene::LookAhead(CollisionGroup& a, CollisionGroup& b, LoneLookup& out) {
  if (a.body && !b.body)
    LookUp(a, b, out);
  else if (b.body && !a.body)
    LookUp(b, a, out);
}

// A body's subtrees against a lone collider `b`: each subtree's colliders are
// answered by their bounds carried along with the subtree's root, and re-read
// only where those straddle the collider's edge.
void CollisionScene::TestSubtrees(CollisionGroup& a, CollisionGroup& b, const LoneLookup& lookup) {
  const btDbvtVolume& q = lookup.bounds;
  const bool exact = lookup.exact;
  ColliderProxy& other = *b.lone;
  const uint32_t mask = s->layers.Mask(other.layer);
  const std::vector<LazySubtree*>& hits = lookup.hits;
  // Refresh forgets only the subtree it re-reads, so the others stay valid.
  for (size_t h = 0; h < hits.size(); ++h) {
    // The touch record the next subtree's first collider would have is fetched meanwhile.
    if (h + 1 < hits.size()) s->touches.Prefetch(PairKey(hits[h + 1]->head.id, other.id));
    LazySubtree& lazy = *hits[h];
    if (!(lazy.layers & mask)) continue;
    GameObject* go = lazy.go;
    // Sync carried (or re-read) every stale subtree, and nothing moved since;
    // a stale one carried by this step's Sync was checked there.
    const bool checked = lazy.stale && a.carriedAt == s->syncs;
    if (!checked && !RootHolds(lazy)) {
      Refresh(a, lazy);  // may forget it: then its colliders wait in the body's tree
      if (!a.lazy.Find(go)) continue;
    }
    const Affine moved = lazy.stale ? lazy.moved : Affine{};
    // A move that keeps axes on axes carries an exact bound exactly.
    // An anchored move is diagonal (see ScaleAnchor): it keeps axes, and maps
    // bounds without its zero entries.
    const bool diagonal = lazy.stale && lazy.anchor.frame != 0;
    const bool keepsExact = !lazy.stale || diagonal || KeepsAxes(moved.m);
    const std::vector<SubtreeMember>& members = lazy.members;
    for (size_t i = 0; i < members.size(); ++i) {
      const SubtreeMember& m = i ? members[i] : lazy.head;
      if (!(mask & LayerMatrix::Bit(m.layer))) {
        // Members are in layer order: where no later layer pairs, the rest
        // (a cone's decorations) is not looked at; otherwise the rest of this
        // layer is skipped at once.
        const uint8_t layer = m.layer;
        if (!(mask & lazy.layers & LaterLayers(layer))) break;
        i = std::upper_bound(members.begin() + i, members.end(), layer,
                             [](uint8_t l, const SubtreeMember& e) { return l < e.layer; }) -
            members.begin() - 1;
        continue;
      }
      // The touch records of members a little ahead in the first layer are
      // fetched while these are tested (further on, the members are read only
      // if their layer pairs).
      if (i + 4 < lazy.headRun && i + 4 < members.size()) s->touches.Prefetch(PairKey(members[i + 4].id, other.id));
      ColliderProxy* p = m.proxy;
      s->lastCandidates++;
      const btDbvtVolume carried =
          !lazy.stale ? m.bound : diagonal ? MapDiagonal(moved, m.bound) : Map(moved, m.bound);
      int known = ByBounds(m.exact && keepsExact, carried, exact, q);
      if (known < 0) {
        if (lazy.stale) UpdateMember(a, *p, a.world);
        known = ByBounds(p->exact, p->volume, exact, q);
        if (known < 0)
          known = s->shapes.Touching(m.id, a.object, s->shapes.ShapeOf(*p, 0), a.world * p->local, other.id,
                              b.object, other.shape.get(), b.world);
      }
      if (known == 1) Confirm(*p, m.id, other, a, b);
      if (i + 1 == lazy.headRun && !(mask & lazy.layers & LaterLayers(lazy.head.layer))) break;
    }
  }
}

void CollisionScene::TestGroups(CollisionGroup& a, CollisionGroup& b, const LoneLookup* ahead) {
  if (!a.body) {
    TestGroups(b, a, ahead);
    return;
  }
  if (!b.body) {
    // A body against a lone collider: the collider, in body space, against
    // the body's subtrees and its tree. A lookup made ahead holds while the
    // subtrees' tree has not changed since.
    ColliderProxy& q = *b.lone;
    const bool held = ahead && ahead->body == &a && ahead->lone == &b &&
                      ahead->version == a.subtrees.Version();
    LoneLookup& spot = s->lookups[2];
    if (!held) LookUp(a, b, spot);
    const LoneLookup& lookup = held ? *ahead : spot;
    const btTransform& local = lookup.local;
    const bool exact = lookup.exact;
    if (!a.lazy.Empty()) TestSubtrees(a, b, lookup);
    s->Candidates(a, q.shape.get(), local, s->layers.Mask(q.layer));
    for (ColliderProxy* p : s->candidates) {
      const int known = ByBounds(p->exact, p->volume, exact, s->query);
      if (known == 1 || (known < 0 && s->shapes.Touching(p->id, a.object, s->shapes.ShapeOf(*p, 0),
                                                  a.world * p->local, q.id, b.object,
                                                  q.shape.get(), b.world)))
        Confirm(*p, q, a, b);
    }
    return;
  }
  // Two bodies (rare): everything re-read, then each collider of the smaller
  // against the larger one's tree.
  for (CollisionGroup* g : {&a, &b}) {
    if (g->lazy.Empty()) continue;
    RefreshStale(*g);
    ForgetAll(*g);
    PlaceUnplaced(*g);
  }
  CollisionGroup& small = a.members.size() <= b.members.size() ? a : b;
  CollisionGroup& large = &small == &a ? b : a;
  for (ColliderProxy* q : small.members) {
    const uint32_t mask = s->layers.Mask(q->layer);
    if (!(mask & large.layers)) continue;
    const btTransform wq = small.world * q->local;
    const btTransform local = large.world.inverseTimes(wq);
    const btCollisionShape* qs = s->shapes.ShapeOf(*q, 1);
    const bool exact = ExactBounds(qs, local.getBasis());
    s->Candidates(large, qs, local, mask);
    for (ColliderProxy* p : s->candidates) {
      const int known = ByBounds(p->exact, p->volume, exact, s->query);
      if (known == 1 ||
          (known < 0 && s->shapes.Touching(p->id, large.object, s->shapes.ShapeOf(*p, 0),
                                    large.world * p->local, q->id, small.object, qs, wq)))
        Confirm(*p, *q, large, small);
    }
  }
}

// Members of `body` of the layers in `layerMask` whose leaves meet `shape`
// placed at `local` in body space.
void CollisionScene::State::Candidates(CollisionGroup& body, const btCollisionShape* shape,
                                       const btTransform& local, uint32_t layerMask) {
  candidates.clear();
  if (!body.tree.m_root) return;
  btVector3 lo, hi;
  shape->getAabb(local, lo, hi);
  query = btDbvtVolume::FromMM(lo, hi);
  LeafCollector collect(candidates, layerMask);
  body.tree.collideTVNoStackAlloc(body.tree.m_root, query, nodeStack, collect);
  lastCandidates += candidates.size();
}

}  // namespace engine
