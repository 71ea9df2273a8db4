/*
 * Drives IdMap through long random edits and through a grow-then-thin run with move-only values.
 * The first test applies each edit to the map and to a std::unordered_map, then compares lookups,
 * sizes and iteration. The second checks that unique_ptr values stay with their ids.
 */
#include "engine/core/IdMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <unordered_map>

namespace {

using engine::IdMap;

// Random inserts and erases over a small key range (long probe runs, many
// shifts back into holes) must leave the map agreeing with a standard map.
TEST(IdMapTest, AgreesWithAStandardMapUnderRandomInsertsAndErases) {
  for (uint64_t range : {8u, 64u, 5000u}) {
    IdMap<uint64_t, int> map;
    std::unordered_map<uint64_t, int> expected;
    // The range is also the seed, so a failing run repeats exactly.
    std::mt19937_64 rng(range);
    for (int op = 0; op < 20000; ++op) {
      const uint64_t key = rng() % range;
      if (rng() % 3 == 0) {
        EXPECT_EQ(map.Erase(key), expected.erase(key) == 1);
      } else {
        auto [value, inserted] = map.TryEmplace(key);
        auto [it, fresh] = expected.try_emplace(key, 0);
        ASSERT_EQ(inserted, fresh);
        // A fresh entry is compared with 0 here, so a slot filled again after an erase must not
        // show its old value.
        EXPECT_EQ(*value, it->second);
        *value = it->second = op;
      }
      ASSERT_EQ(map.Size(), expected.size());
    }
    for (uint64_t key = 0; key < range; ++key) {
      const int* found = map.Find(key);
      auto it = expected.find(key);
      ASSERT_EQ(found != nullptr, it != expected.end()) << "key " << key;
      if (found) {
        EXPECT_EQ(*found, it->second);
      }
    }
    size_t visited = 0;
    // at() throws on a key the map should not hold, and the visit count catches skipped or
    // repeated entries.
    map.ForEach([&](uint64_t key, int value) {
      ++visited;
      EXPECT_EQ(expected.at(key), value);
    });
    EXPECT_EQ(visited, expected.size());
  }
}

TEST(IdMapTest, OwnsMoveOnlyValuesAcrossGrowthAndErasure) {
  IdMap<uint32_t, std::unique_ptr<int>> map;
  for (uint32_t id = 1; id <= 1000; ++id) *map.TryEmplace(id).first = std::make_unique<int>(id);
  // The odd ids go, 1 to 999, which leaves the 500 even ones.
  for (uint32_t id = 1; id <= 1000; id += 2) EXPECT_TRUE(map.Erase(id));
  EXPECT_FALSE(map.Erase(1));
  EXPECT_EQ(map.Size(), 500u);
  for (uint32_t id = 2; id <= 1000; id += 2) {
    auto* value = map.Find(id);
    ASSERT_TRUE(value && *value);
    EXPECT_EQ(**value, static_cast<int>(id));
  }
  EXPECT_EQ(map.Find(999), nullptr);
}

}  // namespace
