#include "engine/core/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine::test {
namespace {

TEST(BlockPoolTest, BlocksAreDistinctAlignedAndTheLastFreedComesBackFirst) {
  BlockPool<40, 16> pool;
  std::set<void*> taken;
  for (int i = 0; i < 600; ++i) {  // more than one chunk
    void* p = pool.Take();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_TRUE(taken.insert(p).second) << "block " << i << " handed out twice";
  }
  void* a = *taken.begin();
  void* b = *std::next(taken.begin());
  pool.Give(a);
  pool.Give(b);
  EXPECT_EQ(pool.Take(), b);
  EXPECT_EQ(pool.Take(), a);
  for (void* p : taken) pool.Give(p);
}

// Objects made one after another, each with its own allocations in between
// (names, components), still lie side by side: a walk over them stays within
// a few pages instead of striding through everything allocated meanwhile.
TEST(BlockPoolTest, ObjectsMadeOneAfterAnotherLieSideBySide) {
  Engine engine;
  std::vector<uintptr_t> at;
  std::vector<std::string> clutter;
  for (int i = 0; i < 200; ++i) {
    clutter.emplace_back(512, 'x');
    GameObject* go = engine.scenes.Active().CreateGameObject("Object with a long name " + std::to_string(i));
    at.push_back(reinterpret_cast<uintptr_t>(go));
  }
  const auto [lo, hi] = std::minmax_element(at.begin(), at.end());
  EXPECT_LT(*hi - *lo, 2 * 200 * sizeof(GameObject));
  engine.scenes.UnloadAll();
}

}  // namespace
}  // namespace engine::test
