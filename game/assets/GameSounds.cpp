/*
 * Synthesises the game's sound effects and its two loops from notes instead of loading recordings.
 * Each maker creates a Synth with a length in seconds and a seed, adds notes that may overlap, and
 * ends with Finish, which takes the clip's name and peak level. The loops first join their end to
 * their start and pass true to Finish. Random values come from the maker's own Synth, so the order
 * of draws is part of a recipe. AddGameSounds registers the makers by name with the clip library.
 */
#include "game/assets/GameSounds.h"

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/Synth.h"

namespace game {

using engine::Clip;
using engine::Envelope;
using engine::FilterKind;
using engine::Note;
using engine::Synth;
using engine::Wave;

namespace {

// Peak levels: effects sit on top, the loops stay under them.
constexpr float kEffectPeak = 0.8f;
constexpr float kMusicPeak = 0.55f;
constexpr float kAudiencePeak = 0.45f;

// Takes MIDI note numbers: 69 is 440 Hz, and 12 more doubles the frequency, so 84 is twice 72.
float Hz(float midi) { return Synth::MidiToHz(midi); }

// A short noise tick for the edge of clicks and snaps.
Note Tick(float start, float gain, float highPassHz) {
  // Designated initialisers must follow the order in which Note declares its fields, and fields
  // left out keep their defaults; this holds for every note below. Zero sustain makes the tick die
  // away by itself within a few milliseconds.
  return {.wave = Wave::Noise,
          .start = start,
          .length = 0.004f,
          .gain = gain,
          .env = {.attack = 0.0005f, .decay = 0.004f, .sustain = 0.f, .release = 0.004f},
          .filter = FilterKind::HighPass,
          .cutoff = highPassHz};
}

// A struck bell: a few inharmonic partials, higher ones dying sooner.
void Bell(Synth& s, float start, float freq, float gain, float ring) {
  // Each pair is a multiple of the base frequency and a share of the gain. The ratios 2.76 and 5.4
  // are not whole numbers, which is what makes the tone metallic.
  constexpr std::array<std::pair<float, float>, 4> partials{
      {{1.f, 1.f}, {2.f, 0.45f}, {2.76f, 0.3f}, {5.4f, 0.12f}}};
  float decay = ring;
  for (auto [ratio, level] : partials) {
    // The note lasts as long as its decay, so with zero sustain it has faded out when the release
    // begins.
    s.Add({.start = start,
           .length = decay,
           .freq = freq * ratio,
           .gain = gain * level,
           .env = {.attack = 0.002f, .decay = decay, .sustain = 0.f, .release = 0.05f}});
    // With ring = 0.9 the partials decay over 0.9, 0.63, 0.44 and 0.31 seconds.
    decay *= 0.7f;
  }
}

// A firework burst: a dull boom under a bright hiss that dies away.
void Burst(Synth& s, float start, float brightness, float gain) {
  // The low-pass cutoff falls from brightness to 400 Hz, so the hiss dulls as it fades. The note
  // itself is only 0.04 s long; most of what is heard is its release of 0.45 s.
  s.Add({.wave = Wave::Noise,
         .start = start,
         .length = 0.04f,
         .gain = gain,
         .env = {.attack = 0.002f, .decay = 0.12f, .sustain = 0.3f, .release = 0.45f},
         .filter = FilterKind::LowPass,
         .cutoff = brightness,
         .cutoffEnd = 400.f,
         .resonance = 0.8f});
  // The boom: a tone dropping from 95 to 40 Hz under the noise.
  s.Add({.start = start,
         .length = 0.08f,
         .freq = 95.f,
         .freqEnd = 40.f,
         .gain = gain * 0.8f,
         .env = {.attack = 0.002f, .decay = 0.18f, .sustain = 0.f, .release = 0.15f}});
}

// Bright crackles scattered over [from, to).
void Crackles(Synth& s, float from, float to, int count, float gain) {
  for (int i = 0; i < count; ++i) {
    // One draw per statement: argument order is unspecified, and the same
    // recipe must give the same sound with every compiler.
    const float at = s.RandomRange(from, to);
    // Between 40% and 100% of the gain, so a gain of 0.35 gives levels from 0.14 to 0.35.
    const float level = gain * s.RandomRange(0.4f, 1.f);
    s.Add(Tick(at, level, 3000.f));
  }
}

Clip Stack() {
  Synth s(0.16f, 11);
  // Shared by both tones so that they rise and fade as one sound.
  Envelope pop{.attack = 0.002f, .decay = 0.04f, .sustain = 0.3f, .release = 0.08f};
  // The sweep takes 0.06 s and the note 0.05 s, so the pitch is still rising as the release
  // begins.
  s.Add({.length = 0.05f,
         .freq = 380.f,
         .freqEnd = 880.f,
         .sweepTime = 0.06f,
         .gain = 0.8f,
         .env = pop});
  // An octave above the first tone at both ends of the sweep, at a quarter of its gain. Change the
  // two sweeps together or they drift apart.
  s.Add({.wave = Wave::Triangle,
         .length = 0.05f,
         .freq = 760.f,
         .freqEnd = 1760.f,
         .sweepTime = 0.06f,
         .gain = 0.2f,
         .env = pop});
  s.Add(Tick(0.f, 0.3f, 3000.f));
  return s.Finish("stack", kEffectPeak);
}

Clip IcecreamDrop() {
  Synth s(0.4f, 12);
  // The splash: noise whose low-pass cutoff closes from 2500 to 300 Hz.
  s.Add({.wave = Wave::Noise,
         .length = 0.2f,
         .gain = 0.7f,
         .env = {.attack = 0.01f, .decay = 0.1f, .sustain = 0.4f, .release = 0.15f},
         .filter = FilterKind::LowPass,
         .cutoff = 2500.f,
         .cutoffEnd = 300.f,
         .resonance = 1.5f});
  // Two falling tones give the plop, the second higher, quieter and 0.06 s later.
  s.Add({.length = 0.12f,
         .freq = 320.f,
         .freqEnd = 140.f,
         .gain = 0.6f,
         .env = {.attack = 0.005f, .decay = 0.08f, .sustain = 0.4f, .release = 0.12f}});
  s.Add({.start = 0.06f,
         .length = 0.08f,
         .freq = 520.f,
         .freqEnd = 260.f,
         .gain = 0.25f,
         .env = {.attack = 0.005f, .decay = 0.05f, .sustain = 0.3f, .release = 0.1f}});
  return s.Finish("icecream_drop", kEffectPeak);
}

Clip ToppingsDrop() {
  Synth s(0.3f, 13);
  // Two marimba-like plinks, a fifth apart.
  for (auto [start, midi] : {std::pair{0.f, 84.f}, std::pair{0.07f, 91.f}}) {
    // Made anew on each pass because the decay is shortened below; declared outside the loop, the
    // second plink would start with the short decay.
    Envelope strike{.attack = 0.002f, .decay = 0.12f, .sustain = 0.f, .release = 0.05f};
    s.Add({.start = start, .length = 0.12f, .freq = Hz(midi), .gain = 0.6f, .env = strike});
    strike.decay = 0.04f;
    // Four times the frequency is two octaves up; this overtone fades three times as fast as the
    // note and leaves only a bright edge.
    s.Add({.start = start, .length = 0.04f, .freq = Hz(midi) * 4.f, .gain = 0.15f, .env = strike});
  }
  return s.Finish("toppings_drop", kEffectPeak);
}

Clip SprinklesDrop() {
  Synth s(0.45f, 14);
  for (int i = 0; i < 18; ++i) {
    // The draws sit inside braces, where C++ evaluates initialisers from left to right, so start,
    // pitch and gain are drawn in a fixed order. Plain function arguments would not promise that.
    s.Add({.start = s.RandomRange(0.f, 0.32f),
           .length = 0.004f,
           .freq = s.RandomRange(2500.f, 5500.f),
           .gain = s.RandomRange(0.2f, 0.5f),
           .env = {.attack = 0.001f, .decay = 0.025f, .sustain = 0.f, .release = 0.02f}});
  }
  // A faint high hiss that ties the separate grains together.
  s.Add({.wave = Wave::Noise,
         .length = 0.3f,
         .gain = 0.08f,
         .env = {.attack = 0.02f, .decay = 0.1f, .sustain = 0.3f, .release = 0.1f},
         .filter = FilterKind::HighPass,
         .cutoff = 6000.f});
  return s.Finish("sprinkles_drop", kEffectPeak);
}

Clip ObstacleHit() {
  Synth s(0.4f, 15);
  // The thump: a fall of two octaves, from 180 to 45 Hz, at the highest gain in this clip.
  s.Add({.length = 0.08f,
         .freq = 180.f,
         .freqEnd = 45.f,
         .gain = 1.f,
         .env = {.attack = 0.002f, .decay = 0.1f, .sustain = 0.2f, .release = 0.2f}});
  // The crunch on top, dulled as its cutoff falls from 1800 to 400 Hz.
  s.Add({.wave = Wave::Noise,
         .length = 0.05f,
         .gain = 0.6f,
         .env = {.attack = 0.001f, .decay = 0.06f, .sustain = 0.2f, .release = 0.1f},
         .filter = FilterKind::LowPass,
         .cutoff = 1800.f,
         .cutoffEnd = 400.f});
  // A buzzing square wave adds overtones above the thump; the low-pass at 900 Hz keeps them from
  // turning harsh.
  s.Add({.wave = Wave::Square,
         .length = 0.06f,
         .freq = 110.f,
         .freqEnd = 70.f,
         .gain = 0.3f,
         .env = {.attack = 0.002f, .decay = 0.05f, .sustain = 0.3f, .release = 0.1f},
         .duty = 0.3f,
         .filter = FilterKind::LowPass,
         .cutoff = 900.f});
  return s.Finish("obstacle_hit", kEffectPeak);
}

Clip LidCap() {
  Synth s(0.2f, 16);
  // A snap and its echo, each a bright click over a hollow body.
  for (auto [start, pitch, gain] :
       {std::tuple{0.f, 1800.f, 0.6f}, std::tuple{0.07f, 2400.f, 0.5f}}) {
    // The click drops an octave in 0.02 s, and the band-pass keeps the part around 2500 Hz.
    s.Add({.wave = Wave::Square,
           .start = start,
           .length = 0.01f,
           .freq = pitch,
           .freqEnd = pitch * 0.5f,
           .sweepTime = 0.02f,
           .gain = gain,
           .env = {.attack = 0.001f, .decay = 0.02f, .sustain = 0.f, .release = 0.02f},
           .filter = FilterKind::BandPass,
           .cutoff = 2500.f,
           .resonance = 2.f});
    // The hollow body, at a third of the click's pitch: 600 Hz for the snap and 800 Hz for the
    // echo.
    s.Add({.start = start,
           .length = 0.02f,
           .freq = pitch / 3.f,
           .gain = gain * 0.8f,
           .env = {.attack = 0.001f, .decay = 0.06f, .sustain = 0.f, .release = 0.05f}});
  }
  return s.Finish("lid_cap", kEffectPeak);
}

Clip ButtonClick() {
  Synth s(0.06f, 17);
  Envelope tap{.attack = 0.001f, .decay = 0.02f, .sustain = 0.f, .release = 0.02f};
  // Only 5 ms long, so the sound is mostly the envelope's decay and release; the clip's 0.06 s
  // leaves room for both.
  s.Add({.length = 0.005f, .freq = 2000.f, .freqEnd = 1200.f, .gain = 0.8f, .env = tap});
  s.Add({.wave = Wave::Triangle, .length = 0.005f, .freq = 1000.f, .gain = 0.3f, .env = tap});
  s.Add(Tick(0.f, 0.3f, 4000.f));
  return s.Finish("button_click", kEffectPeak);
}

Clip Popup() {
  Synth s(0.3f, 18);
  Envelope bloop{.attack = 0.005f, .decay = 0.05f, .sustain = 0.6f, .release = 0.15f};
  // The sweep lasts exactly as long as the note, so the pitch arrives at 1250 Hz as the release
  // starts; the vibrato makes it wobble on the way.
  s.Add({.length = 0.12f,
         .freq = 420.f,
         .freqEnd = 1250.f,
         .sweepTime = 0.12f,
         .gain = 0.7f,
         .env = bloop,
         .vibratoHz = 18.f,
         .vibratoDepth = 0.6f});
  // The same rise an octave higher, without the vibrato.
  s.Add({.wave = Wave::Triangle,
         .length = 0.12f,
         .freq = 840.f,
         .freqEnd = 2500.f,
         .sweepTime = 0.12f,
         .gain = 0.15f,
         .env = bloop});
  return s.Finish("popup", kEffectPeak);
}

Clip LevelClear() {
  Synth s(1.25f, 19);
  // A release of 0.05 s after a note of 0.09 s runs to 0.14 s, past the next start at 0.11 s, so
  // the rising notes join without a gap.
  Envelope blip{.attack = 0.003f, .decay = 0.04f, .sustain = 0.7f, .release = 0.05f};
  const std::array<float, 3> rise{72.f, 76.f, 79.f};  // C5 E5 G5
  for (std::size_t i = 0; i < rise.size(); ++i) {
    float start = 0.11f * static_cast<float>(i);
    s.Add({.wave = Wave::Square,
           .start = start,
           .length = 0.09f,
           .freq = Hz(rise[i]),
           .gain = 0.3f,
           .env = blip,
           .duty = 0.25f});
    // Twelve semitones down, an octave below the lead.
    s.Add({.wave = Wave::Triangle,
           .start = start,
           .length = 0.09f,
           .freq = Hz(rise[i] - 12.f),
           .gain = 0.4f,
           .env = blip});
  }
  // The held chord starts at 0.33 s, the next 0.11 s step after the three rising notes. Its end,
  // 0.33 + 0.45 + 0.4 = 1.18 s, has to stay within the clip's 1.25 s.
  Envelope held{.attack = 0.005f, .decay = 0.1f, .sustain = 0.6f, .release = 0.4f};
  for (float midi : {84.f, 79.f, 76.f}) {  // C major, C6 on top
    // The top note is picked out to be louder than the two under it. Comparing floats with ==
    // works here because the value comes from the same literal.
    s.Add({.wave = Wave::Square,
           .start = 0.33f,
           .length = 0.45f,
           .freq = Hz(midi),
           .gain = midi == 84.f ? 0.3f : 0.12f,
           .env = held,
           .duty = 0.25f,
           .vibratoHz = 5.f,
           .vibratoDepth = 0.15f});
  }
  s.Add({.wave = Wave::Triangle,
         .start = 0.33f,
         .length = 0.45f,
         .freq = Hz(60.f),
         .gain = 0.4f,
         .env = held});
  return s.Finish("level_clear", kEffectPeak);
}

Clip MoneyClaim() {
  Synth s(0.55f, 20);
  // The first of two notes, B5. Its short release ends it just after the second one, E6, starts at
  // 0.07 s.
  s.Add({.wave = Wave::Square,
         .length = 0.07f,
         .freq = Hz(83.f),
         .gain = 0.4f,
         .env = {.attack = 0.001f, .decay = 0.02f, .sustain = 0.8f, .release = 0.01f},
         .filter = FilterKind::LowPass,
         .cutoff = 5000.f});
  // Zero sustain with a long decay and release lets the second note ring like a small bell.
  Envelope ring{.attack = 0.001f, .decay = 0.3f, .sustain = 0.f, .release = 0.35f};
  s.Add({.wave = Wave::Square,
         .start = 0.07f,
         .length = 0.05f,
         .freq = Hz(88.f),
         .gain = 0.4f,
         .env = ring,
         .filter = FilterKind::LowPass,
         .cutoff = 5000.f});
  // Twelve semitones above the ringing note, to brighten it.
  s.Add({.start = 0.07f, .length = 0.05f, .freq = Hz(100.f), .gain = 0.15f, .env = ring});
  return s.Finish("money_claim", kEffectPeak);
}

Clip FireworkSingle() {
  Synth s(1.3f, 21);
  // The rocket's whistle: with its release it ends at 0.48 s, just before the burst at 0.5 s.
  s.Add({.length = 0.45f,
         .freq = 900.f,
         .freqEnd = 2200.f,
         .gain = 0.25f,
         .env = {.attack = 0.05f, .decay = 0.1f, .sustain = 0.8f, .release = 0.03f},
         .vibratoHz = 9.f,
         .vibratoDepth = 0.3f});
  Burst(s, 0.5f, 3000.f, 1.f);
  // Starts 0.1 s after the burst, so the crackles are heard in its fading tail.
  Crackles(s, 0.6f, 1.1f, 12, 0.35f);
  return s.Finish("firework_single", kEffectPeak);
}

Clip FireworkMultiple() {
  Synth s(1.35f, 22);
  // Start time and brightness of each burst. The last one ends at 0.85 + 0.04 + 0.45 = 1.34 s,
  // just inside the clip's 1.35 s, so a later burst needs a longer clip.
  const std::array<std::pair<float, float>, 4> bursts{
      {{0.f, 3200.f}, {0.3f, 2400.f}, {0.55f, 4000.f}, {0.85f, 2800.f}}};
  for (auto [start, brightness] : bursts) Burst(s, start, brightness, 0.8f);
  // One spread of crackles over the whole series, not one for each burst.
  Crackles(s, 0.1f, 1.2f, 30, 0.3f);
  return s.Finish("firework_multiple", kEffectPeak);
}

Clip HighScore() {
  Synth s(1.1f, 23);
  Envelope blip{.attack = 0.002f, .decay = 0.03f, .sustain = 0.6f, .release = 0.04f};
  // The C major chord climbing from C5 to G6 over an octave and a half.
  const std::array<float, 6> rise{72.f, 76.f, 79.f, 84.f, 88.f, 91.f};
  for (std::size_t i = 0; i < rise.size(); ++i) {
    // The sixth note starts at 0.30 s and is over by 0.42 s, just as the held chord enters at 0.4
    // s.
    float start = 0.06f * static_cast<float>(i);
    s.Add({.wave = Wave::Triangle,
           .start = start,
           .length = 0.08f,
           .freq = Hz(rise[i]),
           .gain = 0.5f,
           .env = blip});
    // The same notes again as a thin, quiet square wave, for an edge on the soft triangle.
    s.Add({.wave = Wave::Square,
           .start = start,
           .length = 0.08f,
           .freq = Hz(rise[i]),
           .gain = 0.12f,
           .env = blip,
           .duty = 0.125f});
  }
  Envelope held{.attack = 0.01f, .decay = 0.1f, .sustain = 0.7f, .release = 0.35f};
  // The chord repeats the last three notes of the rise, now held together.
  for (float midi : {84.f, 88.f, 91.f}) {
    s.Add({.wave = Wave::Triangle,
           .start = 0.4f,
           .length = 0.3f,
           .freq = Hz(midi),
           .gain = 0.3f,
           .env = held,
           .vibratoHz = 6.f,
           .vibratoDepth = 0.2f});
  }
  // Ten random sparkles over the chord. As in SprinklesDrop, the braces fix the order of the three
  // draws.
  for (int i = 0; i < 10; ++i) {
    s.Add({.start = s.RandomRange(0.35f, 0.85f),
           .length = 0.005f,
           .freq = s.RandomRange(3000.f, 6000.f),
           .gain = s.RandomRange(0.05f, 0.15f),
           .env = {.attack = 0.001f, .decay = 0.05f, .sustain = 0.f, .release = 0.04f}});
  }
  return s.Finish("high_score", kEffectPeak);
}

Clip Achievement() {
  Synth s(1.2f, 24);
  // G5, then C6 after 0.18 s while the first bell still rings. The second dies away at about 1.13
  // s, within the clip's 1.2 s.
  Bell(s, 0.f, Hz(79.f), 0.5f, 0.9f);
  Bell(s, 0.18f, Hz(84.f), 0.5f, 0.9f);
  return s.Finish("achievement", kEffectPeak);
}

// A cheerful 8-bar tune in C major (I-V-vi-IV twice, ending on V so it leads
// back to the top): melody, arpeggiated chords, bass and light drums.
Clip MenuMusic() {
  // Seconds per beat at 144 beats per minute, about 0.417.
  constexpr float kBeat = 60.f / 144.f;
  constexpr int kBars = 8;
  // Eight bars of four beats, about 13.33 s. The Synth gets one second more to hold notes that
  // ring past the loop's end.
  constexpr float kLoop = kBars * 4 * kBeat;
  Synth s(kLoop + 1.f, 25);

  // Start and length in beats, then the MIDI note.
  struct Tone {
    float beat, beats, midi;
  };
  // The notes follow each other without a gap or overlap over 32 beats, which is kBars * 4; a
  // change to one length has to be made up by its neighbours.
  const Tone melody[] = {
      {0, 1, 76},   {1, 1, 79},     {2, .5, 76},    {2.5, .5, 74},  {3, 1, 72},  {4, 1, 74},
      {5, 1, 71},   {6, .5, 74},    {6.5, .5, 79},  {7, 1, 74},     {8, 1, 72},  {9, 1, 76},
      {10, 1, 81},  {11, .5, 79},   {11.5, .5, 76}, {12, 1, 77},    {13, 1, 81}, {14, 2, 79},
      {16, .5, 79}, {16.5, .5, 76}, {17, .5, 79},   {17.5, .5, 84}, {18, 1, 83}, {19, 1, 79},
      {20, .5, 81}, {20.5, .5, 79}, {21, .5, 77},   {21.5, .5, 76}, {22, 2, 74}, {24, 1, 81},
      {25, 1, 84},  {26, .5, 81},   {26.5, .5, 79}, {27, 1, 77},    {28, 1, 76}, {29, 1, 74},
      {30, 1, 71},  {31, 1, 74},
  };
  Envelope lead{.attack = 0.01f, .decay = 0.08f, .sustain = 0.6f, .release = 0.08f};
  for (const Tone& t : melody) {
    float start = t.beat * kBeat;
    // Sounds for 85% of its written length, so repeated or neighbouring notes stay distinct.
    float length = t.beats * kBeat * 0.85f;
    s.Add({.wave = Wave::Square,
           .start = start,
           .length = length,
           .freq = Hz(t.midi),
           .gain = 0.12f,
           .env = lead,
           .duty = 0.25f,
           .vibratoHz = 5.5f,
           .vibratoDepth = 0.1f});
    // A triangle doubles the melody at the same pitch and gives it body; the square on top is
    // quieter.
    s.Add({.wave = Wave::Triangle,
           .start = start,
           .length = length,
           .freq = Hz(t.midi),
           .gain = 0.22f,
           .env = lead});
  }

  // Root of each bar's chord and its other tones for the arpeggio.
  struct Chord {
    float bass;
    std::array<float, 3> tones;
  };
  // One entry per bar: C, G, A minor, F, then C, G, F, G. The size is fixed by kBars, so a bar
  // without an entry would be filled with zeros and play MIDI note 0.
  const Chord chords[kBars] = {
      {48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}},
      {48, {60, 64, 67}}, {43, {59, 62, 67}}, {41, {57, 60, 65}}, {43, {59, 62, 67}},
  };
  // Indexes into a chord's three tones, one for each half beat: up, then back through the middle.
  constexpr std::array<int, 8> kArpeggio{0, 1, 2, 1, 0, 1, 2, 1};
  Envelope pluck{.attack = 0.004f, .decay = 0.12f, .sustain = 0.2f, .release = 0.06f};
  Envelope bassEnv{.attack = 0.005f, .decay = 0.15f, .sustain = 0.5f, .release = 0.06f};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = chords[bar];
    const float barStart = static_cast<float>(bar) * 4 * kBeat;
    for (int e = 0; e < 8; ++e) {
      // Each note is 0.4 beats long in a slot of 0.5, which leaves a small space before the next.
      s.Add({.start = barStart + 0.5f * kBeat * static_cast<float>(e),
             .length = 0.4f * kBeat,
             .freq = Hz(c.tones[kArpeggio[e]]),
             .gain = 0.14f,
             .env = pluck});
    }
    // Beat within the bar and note: the root twice, then a fifth (+7 semitones) and an octave
    // (+12) above it.
    const std::array<std::pair<float, float>, 4> bassLine{
        {{0.f, c.bass}, {1.5f, c.bass}, {2.f, c.bass + 7.f}, {3.f, c.bass + 12.f}}};
    for (auto [beat, midi] : bassLine) {
      s.Add({.wave = Wave::Triangle,
             .start = barStart + beat * kBeat,
             .length = 0.8f * kBeat,
             .freq = Hz(midi),
             .gain = 0.35f,
             .env = bassEnv});
    }
    for (int beat = 0; beat < 4; ++beat) {
      const float at = barStart + static_cast<float>(beat) * kBeat;
      if (beat % 2 == 0) {  // kick
        // The pitch drops from 150 to 45 Hz over 0.12 s, longer than the note itself, so the fall
        // goes on through the release.
        s.Add({.start = at,
               .length = 0.03f,
               .freq = 150.f,
               .freqEnd = 45.f,
               .sweepTime = 0.12f,
               .gain = 0.5f,
               .env = {.attack = 0.002f, .decay = 0.1f, .sustain = 0.f, .release = 0.1f}});
      } else {  // snare
        // Noise around 1800 Hz on the second and fourth beats.
        s.Add({.wave = Wave::Noise,
               .start = at,
               .length = 0.02f,
               .gain = 0.18f,
               .env = {.attack = 0.001f, .decay = 0.08f, .sustain = 0.f, .release = 0.08f},
               .filter = FilterKind::BandPass,
               .cutoff = 1800.f,
               .resonance = 0.8f});
      }
      for (float half : {0.f, 0.5f}) {  // hats, the off-beat one a little louder
        // Runs for every beat, over kick and snare alike, which gives eight hats to the bar.
        s.Add({.wave = Wave::Noise,
               .start = at + half * kBeat,
               .length = 0.005f,
               .gain = half > 0.f ? 0.07f : 0.04f,
               .env = {.attack = 0.001f, .decay = 0.03f, .sustain = 0.f, .release = 0.02f},
               .filter = FilterKind::HighPass,
               .cutoff = 7000.f});
      }
    }
  }
  // Brings what rings beyond the loop point back to the start. The last melody note starts at beat
  // 31 and, with its release, ends about 0.02 s after the loop point; cutting it there could
  // click.
  s.FoldTail(kLoop);
  return s.Finish("menu_music", kMusicPeak, true);
}

// A crowd murmuring: a broad noise bed under many short, vowel-coloured
// "syllables", some of them voiced.
Clip Audience() {
  constexpr float kLoop = 6.f;
  constexpr float kFade = 0.4f;
  // Rendered longer than the loop by the fade, so there is sound left over to blend at the seam.
  constexpr float kLength = kLoop + kFade;
  Synth s(kLength, 26);
  // No decay and full sustain keep the bed at one level after the attack.
  Envelope steady{.attack = 0.05f, .decay = 0.f, .sustain = 1.f, .release = 0.f};
  s.Add({.wave = Wave::Noise,
         .length = kLength,
         .gain = 0.35f,
         .env = steady,
         .filter = FilterKind::BandPass,
         .cutoff = 450.f,
         .resonance = 0.4f});

  // Centre frequencies for the band-pass filters that give the noise its vowel colour.
  constexpr std::array<float, 7> kFormants{350, 500, 700, 900, 1200, 1700, 2300};
  Envelope syllable{.attack = 0.025f, .decay = 0.05f, .sustain = 0.7f, .release = 0.07f};
  // About 18 syllables a second: 6.4 * 18 = 115.2, cut to 115.
  const int count = static_cast<int>(kLength * 18.f);
  for (int i = 0; i < count; ++i) {
    // Starting slightly before 0 lets some syllables be under way as the clip opens, instead of
    // all entering from silence.
    const float start = s.RandomRange(-0.1f, kLength);
    const float length = s.RandomRange(0.06f, 0.18f);
    // Truncation gives 0 to 6, and the upper bound of 6.999 keeps the index inside the seven
    // entries; change it together with the table.
    const int formant = static_cast<int>(s.RandomRange(0.f, 6.999f));
    s.Add({.wave = Wave::Noise,
           .start = start,
           .length = length,
           .gain = s.RandomRange(0.25f, 0.6f),
           .env = syllable,
           .filter = FilterKind::BandPass,
           .cutoff = kFormants[formant] * s.RandomRange(0.9f, 1.1f),
           .resonance = s.RandomRange(3.f, 6.f)});
    // Every second syllable gets a voice: a quiet low tone with the same start, length and
    // envelope as its noise, falling by a tenth in pitch.
    if (i % 2 == 0) {
      const float pitch = s.RandomRange(100.f, 260.f);
      s.Add({.wave = Wave::Triangle,
             .start = start,
             .length = length,
             .freq = pitch,
             .freqEnd = pitch * 0.9f,
             .gain = s.RandomRange(0.05f, 0.1f),
             .env = syllable,
             .vibratoHz = 5.f,
             .vibratoDepth = 0.5f});
    }
  }
  // Blends the extra 0.4 s into the seam. Folding the tail, as the music does, suits notes that
  // die out, but this noise bed is still at full level at the end.
  s.CrossfadeLoop(kLoop, kFade);
  return s.Finish("audience", kAudiencePeak, true);
}

}  // namespace

void AddGameSounds(engine::ClipLibrary& clips) {
  struct Named {
    const char* name;
    Clip (*make)();
  };
  // The names are those each maker gives its clip.
  const Named all[] = {{"stack", Stack},
                       {"icecream_drop", IcecreamDrop},
                       {"toppings_drop", ToppingsDrop},
                       {"sprinkles_drop", SprinklesDrop},
                       {"obstacle_hit", ObstacleHit},
                       {"lid_cap", LidCap},
                       {"button_click", ButtonClick},
                       {"popup", Popup},
                       {"level_clear", LevelClear},
                       {"money_claim", MoneyClaim},
                       {"firework_single", FireworkSingle},
                       {"firework_multiple", FireworkMultiple},
                       {"high_score", HighScore},
                       {"achievement", Achievement},
                       {"menu_music", MenuMusic},
                       {"audience", Audience}};
  // Passes the maker itself, not a finished clip. A renamed sound has to change both here and in
  // its maker's Finish call.
  for (const Named& n : all) clips.AddMade(n.name, n.make);
}

}  // namespace game
