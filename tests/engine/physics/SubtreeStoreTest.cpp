#include "engine/physics/collision/LazySubtree.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Roots are only compared by address here, never visited.
GameObject* At(std::vector<char>& arena, size_t i) {
  return reinterpret_cast<GameObject*>(arena.data() + 64 * i);
}

// Through growth, erasures and a clear, each root is found with its own
// subtree and every other address with none (the store turns most strangers
// away before its map: that must never turn away a root).
TEST(SubtreeStoreTest, FindsEveryRootAndNothingElseThroughGrowthErasuresAndAClear) {
  constexpr size_t kObjects = 12000;
  std::vector<char> arena(64 * kObjects);
  SubtreeStore store;
  std::vector<LazySubtree*> held(kObjects, nullptr);
  auto check = [&](const char* when) {
    for (size_t i = 0; i < kObjects; ++i) ASSERT_EQ(store.Find(At(arena, i)), held[i]) << when << " object " << i;
  };
  check("empty");
  for (size_t i = 0; i < kObjects; i += 3) held[i] = &store[At(arena, i)];
  check("after adding");
  for (size_t i = 0; i < kObjects; i += 3)
    if (i % 2) {
      store.Erase(At(arena, i));
      held[i] = nullptr;
    }
  check("after erasing half");
  for (size_t i = 1; i < kObjects; i += 3) held[i] = &store[At(arena, i)];
  check("after adding among the erased");
  EXPECT_EQ(&store[At(arena, 1)], held[1]) << "asking again makes no second subtree";
  store.Clear();
  held.assign(kObjects, nullptr);
  check("after clearing");
  EXPECT_TRUE(store.Empty());
  held[5] = &store[At(arena, 5)];
  check("after adding again");
}

}  // namespace
}  // namespace engine
