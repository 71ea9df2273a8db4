/*
 * Generates the game's sounds once for the whole suite and measures their samples against kClips,
 * the table of expected names, lengths and looping. One-shot clips must start and end quietly,
 * while looping clips must join end to start without a click or a jump in loudness. Further tests
 * compare clips with each other and with a second generated library, so recipes must be distinct
 * and repeatable. A new sound needs a row in kClips, or the name check fails.
 */
#include "game/assets/GameSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"

namespace game {
namespace {

using engine::Clip;
using engine::ClipLibrary;

// Lengths are inclusive bounds in seconds. The loop flag also decides which edge test a clip goes
// through: fade-out for effects, seam for loops.
struct ClipRole {
  const char* name;
  float minSeconds, maxSeconds;
  bool loop;
};

// Every clip the game plays, with the length its role calls for.
constexpr ClipRole kClips[] = {
    {"stack", 0.08f, 0.3f, false},          {"icecream_drop", 0.2f, 0.6f, false},
    {"toppings_drop", 0.15f, 0.45f, false}, {"sprinkles_drop", 0.25f, 0.7f, false},
    {"obstacle_hit", 0.2f, 0.6f, false},    {"lid_cap", 0.08f, 0.35f, false},
    {"button_click", 0.03f, 0.12f, false},  {"popup", 0.15f, 0.5f, false},
    {"level_clear", 0.7f, 1.5f, false},     {"money_claim", 0.3f, 0.9f, false},
    {"firework_single", 0.7f, 1.5f, false}, {"firework_multiple", 0.9f, 1.5f, false},
    {"high_score", 0.6f, 1.5f, false},      {"achievement", 0.6f, 1.5f, false},
    {"menu_music", 8.f, 16.f, true},        {"audience", 4.f, 16.f, true},
};

// Scales a sample to the range from -1 to 1: 16384 becomes 0.5.
float Level(const Clip& c, std::size_t i) { return c.samples[i] / 32768.f; }

// Covers from up to but not including to. An empty range divides by 1 and gives 0, and the sum is
// kept in double because a music clip adds up several hundred thousand small squares.
float Rms(const Clip& c, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(Level(c, i)) * Level(c, i);
  return static_cast<float>(std::sqrt(sum / double(std::max<std::size_t>(1, to - from))));
}

float Peak(const Clip& c, std::size_t from, std::size_t to) {
  float peak = 0.f;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(Level(c, i)));
  return peak;
}

// Rounds down: 0.0005 s is 22.05 samples and gives 22. The rate is fixed at 44100, which the
// length test confirms for each clip.
std::size_t Samples(float seconds) { return static_cast<std::size_t>(seconds * 44100.f); }

class GameSoundsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library = new ClipLibrary;
    AddGameSounds(*library);
  }
  static void TearDownTestSuite() {
    delete library;
    library = nullptr;
  }
  // A missing clip is reported here, but the caller still gets a valid reference, to an empty
  // clip. Callers that index samples need a clip that exists.
  static const Clip& Get(const char* name) {
    const Clip* clip = library->Find(name);
    EXPECT_NE(clip, nullptr) << name;
    static const Clip empty;
    return clip ? *clip : empty;
  }
  static inline ClipLibrary* library = nullptr;
};

TEST_F(GameSoundsTest, HoldsExactlyTheGamesClips) {
  std::vector<std::string> expected;
  for (const ClipRole& role : kClips) expected.push_back(role.name);
  // Names() is expected in sorted order, so the table is sorted before comparing. Equality catches
  // missing clips and extra ones alike.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(library->Names(), expected);
  EXPECT_EQ(library->Find("no_such_clip"), nullptr);
}

TEST_F(GameSoundsTest, EveryClipIsAudibleAndOfItsLength) {
  for (const ClipRole& role : kClips) {
    SCOPED_TRACE(role.name);
    const Clip& c = Get(role.name);
    ASSERT_FALSE(c.samples.empty());
    EXPECT_EQ(c.sampleRate, 44100);
    EXPECT_EQ(c.channels, 1);
    EXPECT_EQ(c.loop, role.loop);
    EXPECT_GE(c.Duration(), role.minSeconds);
    EXPECT_LE(c.Duration(), role.maxSeconds);
    EXPECT_GT(Rms(c, 0, c.samples.size()), 0.03f);
  }
}

TEST_F(GameSoundsTest, EffectsStartAndEndWithoutAClick) {
  for (const ClipRole& role : kClips) {
    if (role.loop) continue;
    SCOPED_TRACE(role.name);
    const Clip& c = Get(role.name);
    // The offsets below are unsigned subtractions from n, so a clip must be longer than the 882
    // samples of the 0.02 s window. The shortest length allowed in kClips, 0.03 s, is 1323.
    const std::size_t n = c.samples.size();
    const float peak = Peak(c, 0, n);
    EXPECT_LE(std::fabs(Level(c, 0)), 0.01f);
    EXPECT_LE(std::fabs(Level(c, n - 1)), 0.01f);
    // No jump in the first or last half millisecond...
    EXPECT_LT(Peak(c, 0, Samples(0.0005f)), 0.25f * peak);
    EXPECT_LT(Peak(c, n - Samples(0.0005f), n), 0.25f * peak);
    // ...and the sound has died away by itself before the clip ends, rather
    // than being cut off by the final fade.
    EXPECT_LT(Peak(c, n - Samples(0.02f), n), 0.15f * peak);
  }
}

TEST_F(GameSoundsTest, LoopsJoinEndToStartSeamlessly) {
  for (const ClipRole& role : kClips) {
    if (!role.loop) continue;
    SCOPED_TRACE(role.name);
    const Clip& c = Get(role.name);
    const std::size_t n = c.samples.size();
    // The curvature across the seam must look like anywhere else in the clip:
    // a click is a spike in the second difference.
    auto at = [&](long i) { return Level(c, static_cast<std::size_t>((i + long(n)) % long(n))); };
    // Zero on a straight line: 0.1, 0.2, 0.3 gives 0, while 0.1, 0.2, 0.9 gives 0.6. Indices wrap,
    // so curvature(0) reads the last sample as its left neighbour.
    auto curvature = [&](long i) { return std::fabs(at(i + 1) - 2.f * at(i) + at(i - 1)); };
    std::vector<float> inside;
    // Leaves out the first and last sample, whose curvature spans the seam, so that a click there
    // cannot raise the limit it is tested against.
    for (long i = 1; i + 1 < long(n); ++i) inside.push_back(curvature(i));
    // Puts the 99.9th percentile in its place without a full sort. Using it instead of the maximum
    // keeps a few sharp attacks inside the clip from hiding a click at the seam.
    std::nth_element(inside.begin(), inside.begin() + long(inside.size() * 999 / 1000),
                     inside.end());
    const float typicalMax = inside[inside.size() * 999 / 1000];
    EXPECT_LE(curvature(0), typicalMax);
    EXPECT_LE(curvature(long(n) - 1), typicalMax);
    // Nor in loudness: the change across the seam is no bigger than the
    // biggest change between neighbouring windows inside the clip.
    const std::size_t w = Samples(0.1f);
    // A ratio of at least 1 in either direction: levels 0.1 and 0.2 give 2 whichever comes first.
    // The floor of 1e-6 keeps silence from dividing by zero.
    auto change = [&](std::size_t before, std::size_t after) {
      const float a = Rms(c, before, before + w), b = Rms(c, after, after + w);
      return std::max(a, b) / std::max(1e-6f, std::min(a, b));
    };
    float inner = 0.f;
    // Compares each 0.1 s window with the one right before it, moving by half a window so that a
    // change falling between two steps is not missed.
    for (std::size_t p = w; p + w <= n; p += w / 2) inner = std::max(inner, change(p - w, p));
    EXPECT_LE(change(n - w, 0), inner);
  }
}

// A copied recipe would give two clips that sound alike.
TEST_F(GameSoundsTest, ClipsAreDistinct) {
  const std::vector<std::string> names = library->Names();
  for (std::size_t a = 0; a < names.size(); ++a) {
    for (std::size_t b = a + 1; b < names.size(); ++b) {
      const Clip& x = *library->Find(names[a]);
      const Clip& y = *library->Find(names[b]);
      // Clips are compared from their starts over the shorter length, so a copy that was merely
      // cut shorter still matches.
      const std::size_t n = std::min(x.samples.size(), y.samples.size());
      double xy = 0, xx = 0, yy = 0;
      for (std::size_t i = 0; i < n; ++i) {
        xy += double(x.samples[i]) * y.samples[i];
        xx += double(x.samples[i]) * x.samples[i];
        yy += double(y.samples[i]) * y.samples[i];
      }
      // Normalised correlation: 1 for the same waveform at any volume, near 0 for unrelated ones.
      // The absolute value also catches an inverted copy, and the added 1.0 avoids dividing by
      // zero for silent samples.
      EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy + 1.0), 0.8) << names[a] << " ~ " << names[b];
    }
  }
}

// Any randomness in a recipe must start from a fixed seed, and no state may carry over from the
// first AddGameSounds call to the second.
TEST_F(GameSoundsTest, GeneratesTheSameSamplesEveryTime) {
  ClipLibrary again;
  AddGameSounds(again);
  for (const std::string& name : library->Names()) {
    ASSERT_NE(again.Find(name), nullptr);
    EXPECT_EQ(again.Find(name)->samples, library->Find(name)->samples) << name;
  }
}

}  // namespace
}  // namespace game
