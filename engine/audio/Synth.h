#pragma once
// A small additive synthesiser for the game's sounds: notes with an ADSR
// envelope, a waveform, an optional pitch sweep and vibrato and an optional
// resonant filter are mixed into one float buffer, which is then turned into a
// clip. Everything is deterministic: noise comes from a seeded generator, so
// the same recipe always gives the same samples.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Clip.h"

namespace engine {

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class FilterKind { None, LowPass, HighPass, BandPass };

/// Attack, decay and release in seconds; sustain is a level (0..1) held from the
/// end of the decay until the note is released.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.08f;

  bool operator==(const Envelope&) const = default;
};

/// One sound event. It sounds from `start` for `length` seconds, then fades over
/// the envelope's release.
struct Note {
  Wave wave = Wave::Sine;
  float start = 0.f;
  float length = 0.1f;
  float freq = 440.f;
  float freqEnd = 0.f;    // sweep target in Hz, 0 for a steady pitch
  float sweepTime = 0.f;  // seconds the sweep takes, 0 for the whole note
  float gain = 0.5f;
  Envelope env{};
  float duty = 0.5f;  // square only: share of the period spent high
  float vibratoHz = 0.f;
  float vibratoDepth = 0.f;  // semitones
  FilterKind filter = FilterKind::None;
  float cutoff = 1000.f;      // Hz
  float cutoffEnd = 0.f;      // filter sweep target over the whole note, 0 for none
  float resonance = 0.7071f;  // filter Q

  bool operator==(const Note&) const = default;
};

class Synth {
 public:
  static constexpr int kSampleRate = 44100;

  /// An empty buffer of `seconds`; `seed` drives the noise.
  explicit Synth(float seconds, std::uint32_t seed = 1);

  /// Mixes a note into the buffer; the parts outside the buffer are dropped.
  /// Pitched notes are rendered once per distinct note and reused when the
  /// same note comes again (music repeats itself); noise is always fresh.
  void Add(const Note& note);

  /// Makes the first `loopSeconds` repeat seamlessly by adding everything past
  /// them back onto the beginning, as if the buffer had been playing forever.
  /// Right for material made of notes whose tails ring over the loop point.
  void FoldTail(float loopSeconds);

  /// Makes the first `loopSeconds` repeat seamlessly by blending the material
  /// past them into the beginning with an equal-power crossfade. Right for
  /// continuous noise; needs at least `fadeSeconds` of material past the loop.
  void CrossfadeLoop(float loopSeconds, float fadeSeconds);

  /// Scales the mix so its peak is `peak` (of full scale), gives one-shots a short
  /// fade at both ends so they neither start nor stop with a click, and
  /// converts to 16-bit mono.
  Clip Finish(std::string name, float peak, bool loop = false) const;

  /// The mix so far, in full-scale units.
  const std::vector<float>& Buffer() const { return buffer_; }

  /// Uniform random value in [-1, 1) from the synth's generator.
  float Random();
  /// Uniform random value in [lo, hi).
  float RandomRange(float lo, float hi);

  /// Frequency of a MIDI note number (69 = A4 = 440 Hz).
  static float MidiToHz(float note);

 private:
  struct Rendered {
    Note note;  // with start 0
    std::vector<float> samples;
  };

  void Render(const Note& note, std::vector<float>& out);

  std::vector<float> buffer_;
  std::vector<float> scratch_;  // noise notes, kept to avoid reallocating
  std::vector<Rendered> rendered_;
  std::size_t renderedSamples_ = 0;
  std::uint32_t rng_;
};

}  // namespace engine
