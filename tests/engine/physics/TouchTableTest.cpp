#include "engine/physics/collision/TouchTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::collision {
namespace {

using Lists = std::vector<TouchTable::Listing>;

// Groups 1, 2 and 3 with their lists of touches, and the groups each ended
// touch was reported to.
struct TouchTableTest : ::testing::Test {
  TouchTable table;
  Lists lists[4];
  std::vector<uint32_t> ended;
  auto Ended() {
    return [this](uint32_t other) { ended.push_back(other); };
  }
  bool Confirm(uint64_t key, uint32_t a, uint32_t b) { return table.Confirm(key, a, lists[a], b, lists[b]); }
};

// A pair begins once; a re-test of either group ends what it did not see
// again, telling the other group; a pair that ended and begins again is new,
// and its old listing with the other group does not end it.
TEST_F(TouchTableTest, APairBeginsOnceAndEndsWhenARetestDoesNotSeeIt) {
  table.NextStep();
  EXPECT_TRUE(Confirm(10, 1, 2));
  EXPECT_TRUE(Confirm(11, 1, 2));
  EXPECT_FALSE(Confirm(10, 1, 2)) << "seen again in the same step";
  table.NextStep();
  EXPECT_FALSE(Confirm(10, 2, 1)) << "either way round";
  table.Expire(1, lists[1], Ended());
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(ended, (std::vector<uint32_t>{2}));
  EXPECT_EQ(lists[1].size(), 1u);
  EXPECT_EQ(lists[2].size(), 2u) << "the other group drops it when it is re-tested or swept";

  table.NextStep();
  EXPECT_TRUE(Confirm(11, 1, 2)) << "a new touch of the same pair";
  table.Expire(2, lists[2], Ended());
  EXPECT_EQ(table.Size(), 1u) << "the pair's old listing does not end the new touch";
  EXPECT_EQ(lists[2].size(), 1u);
  table.Sweep(2, lists[2]);
  EXPECT_EQ(lists[2].size(), 1u);
}

// A collider that changes groups while touching goes on touching, listed
// with its new group; the group it left no longer ends it.
TEST_F(TouchTableTest, APairWhoseColliderChangesGroupsGoesOn) {
  table.NextStep();
  EXPECT_TRUE(Confirm(20, 1, 2));
  table.NextStep();
  EXPECT_FALSE(Confirm(20, 1, 3));
  EXPECT_EQ(lists[3].size(), 1u);
  table.Expire(2, lists[2], Ended());
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_TRUE(lists[2].empty());
  EXPECT_TRUE(ended.empty());
  table.NextStep();
  table.Expire(3, lists[3], Ended());
  EXPECT_EQ(table.Size(), 0u);
  EXPECT_EQ(ended, (std::vector<uint32_t>{1}));
}

// A group leaving ends all its touches at once; the other groups' lists
// keep the dead listings until swept.
TEST_F(TouchTableTest, AGroupLeavingEndsEveryTouchOfIt) {
  table.NextStep();
  Confirm(30, 1, 2);
  Confirm(31, 1, 3);
  Confirm(32, 2, 3);
  table.EndAll(1, lists[1], Ended());
  EXPECT_TRUE(lists[1].empty());
  EXPECT_EQ(ended, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(table.Size(), 1u);
  table.Sweep(3, lists[3]);
  EXPECT_EQ(lists[3], (Lists{lists[2].back()})) << "only the touch with group 2 is left";
  std::vector<uint64_t> keys;
  table.ForEachKey([&](uint64_t key) { keys.push_back(key); });
  EXPECT_EQ(keys, (std::vector<uint64_t>{32}));
}

}  // namespace
}  // namespace engine::collision
