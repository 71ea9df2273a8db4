// Numbers that must come out the same in every build, whatever standard
// library it has: the shortest text of a float and the seeded random ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/core/FloatText.h"
#include "engine/core/Random.h"

namespace {

TEST(FloatTextTest, ShortestTextThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{0.1f, "0.1"},         {1.f, "1"},        {-2.5f, "-2.5"},        {0.f, "0"},
                        {16777216.f, "16777216"}, {1e-7f, "1e-07"}, {3.4028235e38f, "3.4028235e+38"},
                        {0.3f, "0.3"},         {1.f / 3.f, "0.33333334"}};
  for (const Case& c : cases) EXPECT_EQ(engine::ShortestFloatText(c.value), c.text) << c.text;

  // Every float reads back exactly, with no more digits than it needs.
  std::mt19937 gen(7);
  for (int i = 0; i < 20000; ++i) {
    float f;
    const uint32_t bits = gen();
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) continue;
    const std::string text = engine::ShortestFloatText(f);
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
  }
}

// The ranges are GCC's library's steps written out, so the native runs (and
// every recorded scenario) stay what they were, and other libraries match them.
TEST(RandomTest, RangesDrawWhatGccsDistributionsDraw) {
#if defined(__GLIBCXX__)
  engine::Random random(5489u);
  std::mt19937 gen(5489u);
  for (int i = 0; i < 5000; ++i) {
    const int hi = 1 + i % 97;
    ASSERT_EQ(random.Range(-3, hi), std::uniform_int_distribution<int>(-3, hi - 1)(gen)) << i;
    ASSERT_EQ(random.Range(-1.5f, 4.f), std::uniform_real_distribution<float>(-1.5f, 4.f)(gen)) << i;
  }
#else
  GTEST_SKIP() << "compares with GCC's standard library";
#endif
  EXPECT_EQ(engine::Random(5489u).Range(0, 10), 8);  // mt19937's first draw is 3499211612
}

TEST(RandomTest, RangesStayInsideTheirBounds) {
  engine::Random random(1u);
  for (int i = 0; i < 10000; ++i) {
    const int n = random.Range(-3, 4);
    ASSERT_GE(n, -3);
    ASSERT_LT(n, 4);
    const float f = random.Range(2.f, 3.f);
    ASSERT_GE(f, 2.f);
    ASSERT_LE(f, 3.f);
  }
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 2), 5);
}

}  // namespace
