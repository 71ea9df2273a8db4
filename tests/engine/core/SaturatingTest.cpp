/*
 * Checks that the saturating int operations clamp to INT_MIN or INT_MAX on overflow and are exact
 * otherwise.
 */
#include "engine/core/Saturating.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Two operands and the expected result of each operation on them.
struct Case {
  int a, b, add, sub, mul;
};

TEST(SaturatingTest, HoldsAtTheEndsOfTheRangeAndIsExactInside) {
  // INT_MAX / 2 + 1 is 1073741824; doubled it is one past INT_MAX, so the product clamps while sum
  // and difference stay exact.
  const Case cases[] = {
      {2, 3, 5, -1, 6},
      {INT_MAX, 1, INT_MAX, INT_MAX - 1, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX, 0, INT_MAX},
      {INT_MIN, 1, INT_MIN + 1, INT_MIN, INT_MIN},
      {INT_MIN, -1, INT_MIN, INT_MIN + 1, INT_MAX},
      {INT_MAX, -1, INT_MAX - 1, INT_MAX, -INT_MAX},
      {0, INT_MIN, INT_MIN, INT_MAX, 0},
      {INT_MAX / 2 + 1, 2, INT_MAX / 2 + 3, INT_MAX / 2 - 1, INT_MAX},
      {-(INT_MAX / 2) - 2, 2, -(INT_MAX / 2), -(INT_MAX / 2) - 4, INT_MIN},
      {INT_MIN, INT_MIN, INT_MIN, 0, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(engine::SaturatingAdd(c.a, c.b), c.add);
    EXPECT_EQ(engine::SaturatingSub(c.a, c.b), c.sub);
    EXPECT_EQ(engine::SaturatingMul(c.a, c.b), c.mul);
  }
}

}  // namespace
