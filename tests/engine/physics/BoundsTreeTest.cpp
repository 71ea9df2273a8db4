/*
 * Checks BoundsTree, a tree of boxes that each carry a data pointer, against answers worked out
 * another way. The first test applies random edits to the tree and to a plain map side by side,
 * then compares queries and bounds. The second compares QueryNear, which carries a Kept object
 * from call to call, with a plain Query on the same tree. The last two use a few hand-placed boxes
 * to pin down which tree an answer belongs to and what a query reports. The random runs draw from
 * a fixed-seed generator, so the seed and step in a failure message are enough to find it again.
 */
#include "engine/physics/collision/BoundsTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace engine::collision {
namespace {

// The state wraps modulo 2^32, and Next uses its top 24 bits, which a float holds exactly. A draw
// of half the range gives 0.5, so Next(-2, 2) returns 0.
struct Lcg {
  uint32_t s;
  float Next(float lo, float hi) {
    s = 1664525u * s + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(s >> 8) / 16777216.f;
  }
  // n must be above zero, so callers check that their container has something in it first.
  int Below(int n) { return static_cast<int>(Next(0, static_cast<float>(n))) % n; }
};

btDbvtVolume Box(Lcg& r, float spread) {
  const btVector3 c(r.Next(-spread, spread), r.Next(-2, 2), r.Next(0, spread * 4));
  const btVector3 e(r.Next(0.05f, 1.5f), r.Next(0.05f, 1.5f), r.Next(0.05f, 1.5f));
  return btDbvtVolume::FromCE(c, e);
}

// Leaves arriving in order along z (a growing stack), moved, removed, the
// tree rebuilt: every query answers exactly what a look at each leaf would.
TEST(BoundsTreeTest, QueriesMatchEveryLeafThroughInsertsMovesRemovalsAndRebuilds) {
  for (uint32_t seed : {1u, 7u, 12345u}) {
    Lcg r{seed};
    BoundsTree tree;
    std::map<BoundsTree::Leaf, std::pair<btDbvtVolume, int*>> truth;  // leaf -> volume, data
    // A deque leaves its elements in place on push_back; a vector could move them and leave the
    // tree with dangling data pointers.
    std::deque<int> ids;  // one per insert: its address is the leaf's data
    int placed = 0;
    for (int op = 0; op < 6000; ++op) {
      const int kind = r.Below(10);
      // Half the draws insert, three in ten move and two in ten remove, so the tree gains about
      // 0.3 leaves per op, some 1800 by the end. An empty map forces an insert, which also keeps
      // Below(0) from being reached.
      if (kind < 5 || truth.empty()) {
        btDbvtVolume v = Box(r, 3);
        v = btDbvtVolume::FromCE(v.Center() + btVector3(0, 0, 0.62f * static_cast<float>(placed)), v.Extents());
        ++placed;
        ids.push_back(placed);
        const BoundsTree::Leaf leaf = tree.Insert(v, &ids.back());
        ASSERT_EQ(truth.count(leaf), 0u) << "a live leaf's slot handed out again";
        truth[leaf] = {v, &ids.back()};
      } else {
        auto it = std::next(truth.begin(), r.Below(static_cast<int>(truth.size())));
        if (kind < 8) {
          const btDbvtVolume& old = it->second.first;
          const btDbvtVolume v =
              btDbvtVolume::FromCE(old.Center() + btVector3(r.Next(-2, 2), 0, r.Next(-5, 5)), old.Extents());
          tree.Update(it->first, v);
          it->second.first = v;
        } else {
          tree.Remove(it->first);
          truth.erase(it);
        }
      }
      tree.KeepBalanced();
      // The map's leaf handles are not refreshed here, so they must stay valid through both
      // KeepBalanced and Rebuild.
      if (op % 97 == 0) tree.Rebuild();
      ASSERT_EQ(tree.Leaves(), static_cast<int>(truth.size()));
      ASSERT_EQ(tree.Empty(), truth.empty());
      if (op % 7) continue;
      const btDbvtVolume q = Box(r, 4);
      std::vector<void*> got, want;
      tree.Query(q, [&](void* d) { got.push_back(d); });
      // With no leaves, q only fills the variable; the bounds check below is skipped.
      btDbvtVolume all = truth.empty() ? q : truth.begin()->second.first;
      for (auto& [leaf, entry] : truth) {
        if (Intersect(entry.first, q)) want.push_back(entry.second);
        Merge(all, entry.first, all);
      }
      // The map runs in handle order and the tree in its own, so both lists are sorted. Duplicates
      // survive sorting, so a leaf reported twice still fails.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << "seed " << seed << " op " << op;
      if (!truth.empty()) {
        for (int axis = 0; axis < 3; ++axis) {
          // Exact equality works because merging only picks minima and maxima. It also demands
          // tight bounds: a box left too large after a move or removal fails.
          EXPECT_EQ(tree.Bounds().Mins()[axis], all.Mins()[axis]);
          EXPECT_EQ(tree.Bounds().Maxs()[axis], all.Maxs()[axis]);
        }
      }
    }
  }
}

// Triggers a stack slides past, each asking every step with what it kept:
// while cones join the front, wobble, leave and the tree is rebuilt, every
// answer is the one a fresh walk gives, in the same order.
TEST(BoundsTreeTest, KeptAnswersMatchAFreshWalkInOrderAsTheTreeChanges) {
  for (uint32_t seed : {3u, 29u, 4242u}) {
    Lcg r{seed};
    BoundsTree tree;
    std::deque<int> ids;
    std::vector<BoundsTree::Leaf> live;
    auto addCone = [&] {
      // ids never shrinks, so a new cone goes beyond the places handed out before, even after
      // removals.
      const float z = 0.62f * static_cast<float>(ids.size());
      const btVector3 c(r.Next(-0.1f, 0.1f), r.Next(0, 2), z);
      ids.push_back(static_cast<int>(ids.size()));
      live.push_back(tree.Insert(btDbvtVolume::FromCE(c, btVector3(0.3f, r.Next(0.4f, 2), 0.3f)), &ids.back()));
    };
    for (int i = 0; i < 40; ++i) addCone();
    constexpr int kTriggers = 12;
    std::vector<BoundsTree::Kept> kept(kTriggers);
    for (int step = 0; step < 3000; ++step) {
      // Fourteen of the twenty values change no leaf, so kept answers are often asked of an
      // unchanged tree.
      const int kind = r.Below(20);
      if (kind < 3) {
        addCone();
      } else if (kind < 5 && !live.empty()) {
        const BoundsTree::Leaf leaf = live[static_cast<size_t>(r.Below(static_cast<int>(live.size())))];
        const btVector3 c(r.Next(-0.2f, 0.2f), r.Next(0, 2), 0.62f * static_cast<float>(r.Below(static_cast<int>(ids.size()))));
        tree.Update(leaf, btDbvtVolume::FromCE(c, btVector3(0.35f, r.Next(0.4f, 3), 0.35f)));
      } else if (kind == 5 && live.size() > 1) {
        const size_t at = static_cast<size_t>(r.Below(static_cast<int>(live.size())));
        tree.Remove(live[at]);
        live.erase(live.begin() + static_cast<long>(at));
      }
      tree.KeepBalanced();
      if (step % 401 == 400) tree.Rebuild();
      for (int t = 0; t < kTriggers; ++t) {
        // Each trigger slides back along the stack, 0.2 a step, and wraps.
        const float span = 0.62f * static_cast<float>(ids.size()) + 4;
        const float z = std::fmod(3.f * static_cast<float>(t) + span - 0.2f * static_cast<float>(step), span);
        const btDbvtVolume q = btDbvtVolume::FromCE(btVector3(0, 0, z), btVector3(1.5f, 1, 0.5f));
        std::vector<void*> fresh, near;
        tree.Query(q, [&](void* d) { fresh.push_back(d); });
        // Triggers 0, 3, 6 and 9 pass 0 and the others 1.5, so both settings face the same
        // changes. The lists are compared unsorted because order is part of the promise.
        tree.QueryNear(q, t % 3 == 0 ? 0.f : 1.5f, kept[static_cast<size_t>(t)], [&](void* d) { near.push_back(d); });
        ASSERT_EQ(near, fresh) << "seed " << seed << " step " << step << " trigger " << t;
      }
    }
  }
}

// An answer kept from one tree is never taken for another's, a copy's included.
TEST(BoundsTreeTest, AnAnswerKeptFromOneTreeIsNotTakenForAnother) {
  int a = 0, b = 0;
  BoundsTree first, second;
  // Both trees hold the same box, so only the data pointer shows which one answered.
  first.Insert(btDbvtVolume::FromMM({0, 0, 0}, {1, 1, 1}), &a);
  second.Insert(btDbvtVolume::FromMM({0, 0, 0}, {1, 1, 1}), &b);
  const btDbvtVolume q = btDbvtVolume::FromMM({0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f});
  BoundsTree::Kept kept;
  std::vector<void*> hits;
  auto ask = [&](const BoundsTree& tree) {
    hits.clear();
    tree.QueryNear(q, 5, kept, [&](void* d) { hits.push_back(d); });
    return hits;
  };
  EXPECT_EQ(ask(first), std::vector<void*>{&a});
  EXPECT_EQ(ask(second), std::vector<void*>{&b});
  BoundsTree copy = second;
  // Handle 0 is the leaf copied from second, the first one inserted there.
  copy.Remove(0);
  // Asking second first leaves its answer in kept, so a copy mistaken for its source would report
  // b instead of nothing.
  EXPECT_EQ(ask(second), std::vector<void*>{&b});
  EXPECT_EQ(ask(copy), std::vector<void*>{});
  EXPECT_EQ(ask(second), std::vector<void*>{&b});
}

// Each hit is reported once, with the data it was inserted with.
TEST(BoundsTreeTest, AQueryReportsEachLeafItMeetsOnceWithItsData) {
  BoundsTree tree;
  int a = 0, b = 0, c = 0;
  tree.Insert(btDbvtVolume::FromMM({0, 0, 0}, {1, 1, 1}), &a);
  const BoundsTree::Leaf lb = tree.Insert(btDbvtVolume::FromMM({2, 0, 0}, {3, 1, 1}), &b);
  tree.Insert(btDbvtVolume::FromMM({10, 0, 0}, {11, 1, 1}), &c);
  std::vector<void*> hits;
  // The query spans x 0.5 to 2.5, which meets a (0 to 1) and b (2 to 3) but not c, which starts at
  // 10.
  tree.Query(btDbvtVolume::FromMM({0.5f, 0, 0}, {2.5f, 1, 1}), [&](void* d) { hits.push_back(d); });
  std::sort(hits.begin(), hits.end());
  std::vector<void*> want{&a, &b};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(hits, want);
  tree.Remove(lb);
  hits.clear();
  tree.Query(btDbvtVolume::FromMM({0.5f, 0, 0}, {2.5f, 1, 1}), [&](void* d) { hits.push_back(d); });
  EXPECT_EQ(hits, std::vector<void*>{&a});
  // Leaves a and c are still in the tree here, so Clear has something to drop.
  tree.Clear();
  EXPECT_TRUE(tree.Empty());
}

}  // namespace
}  // namespace engine::collision
