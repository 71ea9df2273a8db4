#include "engine/audio/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr int kRate = Synth::kSampleRate;

// Zero crossings between two times: twice the frequency for a periodic wave.
int Crossings(const std::vector<float>& b, float from, float to) {
  int count = 0;
  const auto begin = static_cast<std::size_t>(from * kRate);
  const auto end = std::min(b.size(), static_cast<std::size_t>(to * kRate));
  for (std::size_t i = begin + 1; i < end; ++i) {
    if ((b[i - 1] < 0.f) != (b[i] < 0.f)) ++count;
  }
  return count;
}

float PeakBetween(const std::vector<float>& b, float from, float to) {
  float peak = 0.f;
  const auto begin = static_cast<std::size_t>(from * kRate);
  const auto end = std::min(b.size(), static_cast<std::size_t>(to * kRate));
  for (std::size_t i = begin; i < end; ++i) peak = std::max(peak, std::fabs(b[i]));
  return peak;
}

Envelope Flat() { return {.attack = 0.f, .decay = 0.f, .sustain = 1.f, .release = 0.f}; }

TEST(SynthTest, EveryWaveformSoundsAtItsPitch) {
  for (Wave wave : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw}) {
    Synth s(1.f);
    s.Add({.wave = wave, .length = 1.f, .freq = 440.f, .gain = 0.5f, .env = Flat()});
    EXPECT_NEAR(Crossings(s.Buffer(), 0.f, 1.f), 880, 3) << static_cast<int>(wave);
  }
}

TEST(SynthTest, SweepGoesFromStartToEndPitch) {
  Synth s(1.f);
  s.Add({.length = 1.f, .freq = 200.f, .freqEnd = 800.f, .gain = 0.5f, .env = Flat()});
  // Exponential sweep: at 10% and 90% of the note the pitch is 200·4^t.
  EXPECT_NEAR(Crossings(s.Buffer(), 0.05f, 0.15f) / 0.1f / 2.f, 200.f * std::pow(4.f, 0.1f), 15.f);
  EXPECT_NEAR(Crossings(s.Buffer(), 0.85f, 0.95f) / 0.1f / 2.f, 200.f * std::pow(4.f, 0.9f), 30.f);
}

TEST(SynthTest, NoteSoundsOnlyFromStartThroughRelease) {
  Synth s(1.f);
  s.Add({.start = 0.2f,
         .length = 0.3f,
         .freq = 300.f,
         .gain = 0.5f,
         .env = {.attack = 0.01f, .decay = 0.05f, .sustain = 0.5f, .release = 0.1f}});
  const auto& b = s.Buffer();
  EXPECT_EQ(PeakBetween(b, 0.f, 0.199f), 0.f);
  EXPECT_NEAR(PeakBetween(b, 0.35f, 0.45f), 0.25f, 0.01f);  // sustain × gain
  EXPECT_GT(PeakBetween(b, 0.5f, 0.55f), 0.05f);            // releasing
  EXPECT_EQ(PeakBetween(b, 0.601f, 1.f), 0.f);
}

TEST(SynthTest, LowPassTakesTheTopOffNoise) {
  Synth open(0.5f, 7);
  Synth dull(0.5f, 7);
  Note noise{.wave = Wave::Noise, .length = 0.5f, .gain = 0.5f, .env = Flat()};
  open.Add(noise);
  noise.filter = FilterKind::LowPass;
  noise.cutoff = 500.f;
  dull.Add(noise);
  // Fast changes between neighbours measure the high end.
  auto roughness = [](const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t i = 1; i < b.size(); ++i) sum += std::fabs(b[i] - b[i - 1]);
    return sum;
  };
  EXPECT_LT(roughness(dull.Buffer()), 0.1 * roughness(open.Buffer()));
}

TEST(SynthTest, SameSeedSameNoiseOtherSeedOtherNoise) {
  Note noise{.wave = Wave::Noise, .length = 0.1f, .gain = 0.5f};
  Synth a(0.2f, 5), b(0.2f, 5), c(0.2f, 6);
  a.Add(noise);
  b.Add(noise);
  c.Add(noise);
  EXPECT_EQ(a.Buffer(), b.Buffer());
  EXPECT_NE(a.Buffer(), c.Buffer());
}

// Pitched notes are rendered once and reused; a note that differs in any way
// must not pick up another's samples.
TEST(SynthTest, RepeatedNotesMatchAndVariantsDiffer) {
  Synth s(1.5f);
  Note note{.wave = Wave::Square, .length = 0.2f, .freq = 330.f, .gain = 0.4f};
  s.Add(note);
  note.start = 0.5f;
  s.Add(note);
  note.start = 1.f;
  note.gain = 0.2f;
  s.Add(note);
  const auto& b = s.Buffer();
  const std::size_t half = kRate / 2;
  for (std::size_t i = 0; i < std::size_t(0.3f * kRate); ++i) {
    ASSERT_EQ(b[i], b[half + i]) << i;
    ASSERT_NEAR(b[2 * half + i], 0.5f * b[i], 1e-6f) << i;
  }
  EXPECT_GT(PeakBetween(b, 0.f, 0.3f), 0.3f);
}

TEST(SynthTest, FoldTailWrapsRingingNotesOntoTheStart) {
  Synth s(1.5f);
  s.Add({.start = 0.9f,
         .length = 0.2f,
         .freq = 500.f,
         .gain = 0.5f,
         .env = {.attack = 0.01f, .decay = 0.f, .sustain = 1.f, .release = 0.05f}});
  const std::vector<float> before = s.Buffer();
  s.FoldTail(1.f);
  const auto& after = s.Buffer();
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRate));
  // What rang past the loop point now plays at its start, unchanged.
  for (std::size_t i = 0; i < before.size() - after.size(); ++i) {
    ASSERT_FLOAT_EQ(after[i], before[kRate + i]) << i;
  }
  // The seam is continuous: the last loop sample leads into the first.
  EXPECT_LT(std::fabs(after.front() - before[kRate]), 1e-6f);
}

TEST(SynthTest, CrossfadeLoopContinuesPastTheSeam) {
  Synth s(1.5f, 9);
  s.Add({.wave = Wave::Noise,
         .length = 1.5f,
         .gain = 0.5f,
         .env = Flat(),
         .filter = FilterKind::LowPass,
         .cutoff = 2000.f});
  const std::vector<float> before = s.Buffer();
  s.CrossfadeLoop(1.f, 0.25f);
  const auto& after = s.Buffer();
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRate));
  // Right after the seam comes what followed the loop's end before...
  EXPECT_FLOAT_EQ(after[0], before[kRate]);
  // ...and once the fade is over, the original beginning.
  const std::size_t fadeEnd = kRate / 4;
  for (std::size_t i = fadeEnd; i < fadeEnd + 100; ++i) ASSERT_FLOAT_EQ(after[i], before[i]);
}

TEST(SynthTest, FinishNormalisesAndFadesTheEdges) {
  Synth s(0.2f);
  // Deliberately loud from the first to the last sample.
  s.Add({.wave = Wave::Square, .length = 0.2f, .freq = 300.f, .gain = 3.f, .env = Flat()});
  const Clip clip = s.Finish("test", 0.5f);
  EXPECT_EQ(clip.name, "test");
  EXPECT_EQ(clip.sampleRate, kRate);
  EXPECT_FALSE(clip.loop);
  EXPECT_NEAR(clip.Duration(), 0.2f, 1e-4f);
  int peak = 0;
  for (std::int16_t v : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_NEAR(peak, 0.5 * 32767, 2);
  EXPECT_EQ(clip.samples.front(), 0);
  EXPECT_EQ(clip.samples.back(), 0);

  const Clip loop = s.Finish("loop", 0.5f, true);
  EXPECT_TRUE(loop.loop);
  // Loops keep their edges at full level: they join each other, not silence.
  EXPECT_GT(std::abs(loop.samples[10]), 4 * std::abs(clip.samples[10]));
}

}  // namespace
}  // namespace engine
