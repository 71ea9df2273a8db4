#pragma once
// Integer arithmetic that stops at the ends of the int range instead of
// wrapping. Money, booster stocks and other counts the player can grow go
// through these: a balance near the top of the range (a long-lived or edited
// save) then stays at the top rather than turning negative, and no operation
// on them is undefined behaviour.

#include <climits>

namespace engine {

/// a + b, held at INT_MAX or INT_MIN where it would overflow.
constexpr int SaturatingAdd(int a, int b) {
  int r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT_MAX : INT_MIN;
  return r;
}

/// a - b, held at INT_MAX or INT_MIN where it would overflow.
constexpr int SaturatingSub(int a, int b) {
  int r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT_MAX : INT_MIN;
  return r;
}

/// a * b, held at INT_MAX or INT_MIN where it would overflow.
constexpr int SaturatingMul(int a, int b) {
  int r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT_MIN : INT_MAX;
  return r;
}

}  // namespace engine
