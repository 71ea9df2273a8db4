#pragma once
// The game's random numbers: one seedable generator per engine, so tests and
// the driver can make a run repeatable.

#include <cmath>
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint32_t seed = 5489u) : gen(seed) {}
  void Seed(uint32_t seed) { gen.seed(seed); }
  // The mapping from the generator's 32-bit draws to ranges is written here
  // rather than taken from <random>'s distributions, whose algorithms differ
  // between standard libraries: a seed gives the same run in every build
  // (the browser's included). These are the steps GCC's library takes.

  /// Uniform in [min, max].
  float Range(float min, float max) {
    float canonical = static_cast<float>(gen()) / 4294967296.f;
    if (canonical >= 1.f) canonical = std::nextafter(1.f, 0.f);
    return canonical * (max - min) + min;
  }
  /// Uniform integer in [min, maxExclusive), like common engines' integer range.
  int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Multiply and reject the few low products that would bias the result.
    const auto range = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    uint64_t product = static_cast<uint64_t>(gen()) * range;
    if (static_cast<uint32_t>(product) < range) {
      const uint32_t threshold = static_cast<uint32_t>(-range) % range;
      while (static_cast<uint32_t>(product) < threshold) product = static_cast<uint64_t>(gen()) * range;
    }
    return static_cast<int>(min + static_cast<int64_t>(product >> 32));
  }
  float Value() { return Range(0.f, 1.f); }

 private:
  std::mt19937 gen;
};

}  // namespace engine
