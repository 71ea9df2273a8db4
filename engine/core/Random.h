#pragma once
// The game's random numbers: one seedable generator per engine, so tests and
// the driver can make a run repeatable.

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint32_t seed = 5489u) : gen(seed) {}
  void Seed(uint32_t seed) { gen.seed(seed); }
  /// Uniform in [min, max].
  float Range(float min, float max) { return std::uniform_real_distribution<float>(min, max)(gen); }
  /// Uniform integer in [min, maxExclusive), like common engines' integer range.
  int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gen);
  }
  float Value() { return Range(0.f, 1.f); }

 private:
  std::mt19937 gen;
};

}  // namespace engine
