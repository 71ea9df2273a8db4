#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
// One-shots fade in and out over this long: short enough to keep attacks
// crisp, long enough that neither end clicks.
constexpr float kEdgeFadeSeconds = 0.004f;
// A swept filter recomputes its coefficients this often (in samples).
constexpr int kFilterUpdateSamples = 32;

// Sine by table lookup with linear interpolation: a sound set is several
// million oscillator samples, and the table keeps start-up fast.
class SineTable {
 public:
  static constexpr int kSize = 2048;
  SineTable() {
    for (int i = 0; i <= kSize; ++i) {
      values_[i] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
    }
  }
  // phase in [0, 1)
  float operator()(float phase) const {
    float x = phase * kSize;
    int i = static_cast<int>(x);
    float f = x - static_cast<float>(i);
    return values_[i] + (values_[i + 1] - values_[i]) * f;
  }

 private:
  std::array<float, kSize + 1> values_{};
};

const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// Smooths the jump of a naive saw or square (polyBLEP), which keeps bright
// waveforms from sounding harsh through aliasing.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.f;
  }
  if (t > 1.f - dt) {
    t = (t - 1.f) / dt;
    return t * t + t + t + 1.f;
  }
  return 0.f;
}

float Wrap01(float x) { return x - std::floor(x); }

// Envelope level while the key is held, t seconds after note-on.
float HeldLevel(const Envelope& e, float t) {
  if (t < e.attack) return t / e.attack;
  t -= std::max(e.attack, 0.f);
  if (t < e.decay) {
    float x = 1.f - t / e.decay;
    return e.sustain + (1.f - e.sustain) * x * x;
  }
  return e.sustain;
}

float EnvelopeLevel(const Envelope& e, float t, float length) {
  if (t < length) return HeldLevel(e, t);
  float r = t - length;
  if (r >= e.release) return 0.f;
  float x = 1.f - r / e.release;
  return HeldLevel(e, length) * x * x;
}

// State-variable filter in the trapezoidal form: stable at any cutoff and
// cheap to retune while a note sweeps.
class StateVariableFilter {
 public:
  void Tune(float cutoffHz, float q, float sampleRate) {
    cutoffHz = std::clamp(cutoffHz, 10.f, 0.45f * sampleRate);
    float g = std::tan(std::numbers::pi_v<float> * cutoffHz / sampleRate);
    k_ = 1.f / std::max(q, 0.05f);
    a1_ = 1.f / (1.f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  float Process(float in, FilterKind kind) {
    float v3 = in - ic2_;
    float v1 = a1_ * ic1_ + a2_ * v3;
    float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.f * v1 - ic1_;
    ic2_ = 2.f * v2 - ic2_;
    switch (kind) {
      case FilterKind::LowPass: return v2;
      case FilterKind::BandPass: return v1;
      case FilterKind::HighPass: return in - k_ * v1 - v2;
      case FilterKind::None: break;
    }
    return in;
  }

 private:
  float k_ = 1.f, a1_ = 0.f, a2_ = 0.f, a3_ = 0.f;
  float ic1_ = 0.f, ic2_ = 0.f;
};

}  // namespace

Synth::Synth(float seconds, std::uint32_t seed)
    : buffer_(static_cast<std::size_t>(std::max(0.f, std::ceil(seconds * kSampleRate)))),
      rng_(seed != 0 ? seed : 1) {}

float Synth::Random() {
  // xorshift32: tiny, fast and the same on every platform.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * (2.f / 16777216.f) - 1.f;
}

float Synth::RandomRange(float lo, float hi) { return lo + (hi - lo) * (Random() * 0.5f + 0.5f); }

float Synth::MidiToHz(float note) { return 440.f * std::exp2((note - 69.f) / 12.f); }

void Synth::Add(const Note& note) {
  const float fs = static_cast<float>(kSampleRate);
  const float dt = 1.f / fs;
  const float total = note.length + std::max(note.env.release, 0.f);
  const long first = std::lround(note.start * fs);
  const long count = static_cast<long>(std::ceil(total * fs));
  const long size = static_cast<long>(buffer_.size());

  // Exponential sweeps become a constant per-sample ratio.
  const float sweepSeconds = note.sweepTime > 0.f ? note.sweepTime : total;
  const long sweepSamples = std::max(1L, std::lround(sweepSeconds * fs));
  const bool sweeping = note.freqEnd > 0.f && note.freq > 0.f;
  const float sweepRatio =
      sweeping ? std::pow(note.freqEnd / note.freq, 1.f / static_cast<float>(sweepSamples)) : 1.f;

  const bool filtered = note.filter != FilterKind::None;
  const bool filterSweeps = filtered && note.cutoffEnd > 0.f;
  const float cutoffRatio =
      filterSweeps ? std::pow(note.cutoffEnd / note.cutoff, 1.f / std::max(1.f, total * fs)) : 1.f;
  StateVariableFilter filter;
  float cutoff = note.cutoff;
  if (filtered) filter.Tune(cutoff, note.resonance, fs);

  const SineTable& sine = Sine();
  const float vibratoScale = note.vibratoDepth / 12.f * std::numbers::ln2_v<float>;
  float freq = note.freq;
  float phase = 0.f;
  float vibratoPhase = 0.f;

  for (long i = 0; i < count; ++i) {
    const long index = first + i;
    if (index >= size) break;
    const float t = static_cast<float>(i) * dt;

    float f = freq;
    if (note.vibratoHz > 0.f) {
      // 2^(x) to second order: vibrato stays within a semitone or so.
      float x = vibratoScale * sine(vibratoPhase);
      f *= 1.f + x + 0.5f * x * x;
      vibratoPhase = Wrap01(vibratoPhase + note.vibratoHz * dt);
    }
    const float step = std::min(f * dt, 0.5f);

    float s = 0.f;
    switch (note.wave) {
      case Wave::Sine: s = sine(phase); break;
      case Wave::Triangle: s = 1.f - 4.f * std::fabs(phase - 0.5f); break;
      case Wave::Saw: s = 2.f * phase - 1.f - PolyBlep(phase, step); break;
      case Wave::Square:
        s = (phase < note.duty ? 1.f : -1.f) + PolyBlep(phase, step) -
            PolyBlep(Wrap01(phase + 1.f - note.duty), step);
        break;
      case Wave::Noise: s = Random(); break;
    }
    phase = Wrap01(phase + step);
    if (sweeping && i < sweepSamples) freq *= sweepRatio;

    if (filtered) {
      if (filterSweeps) {
        cutoff *= cutoffRatio;
        if (i % kFilterUpdateSamples == 0) filter.Tune(cutoff, note.resonance, fs);
      }
      s = filter.Process(s, note.filter);
    }
    if (index < 0) continue;
    buffer_[index] += s * note.gain * EnvelopeLevel(note.env, t, note.length);
  }
}

void Synth::FoldTail(float loopSeconds) {
  const std::size_t loop = static_cast<std::size_t>(std::lround(loopSeconds * kSampleRate));
  if (loop == 0 || loop >= buffer_.size()) {
    buffer_.resize(loop);
    return;
  }
  for (std::size_t i = loop; i < buffer_.size(); ++i) buffer_[i % loop] += buffer_[i];
  buffer_.resize(loop);
}

void Synth::CrossfadeLoop(float loopSeconds, float fadeSeconds) {
  const std::size_t loop = static_cast<std::size_t>(std::lround(loopSeconds * kSampleRate));
  if (loop == 0 || loop >= buffer_.size()) {
    buffer_.resize(loop);
    return;
  }
  std::size_t fade = static_cast<std::size_t>(std::lround(fadeSeconds * kSampleRate));
  fade = std::min({fade, buffer_.size() - loop, loop});
  // Sample i of the loop takes over from sample loop + i, which is what would
  // have followed the loop's last sample, so the seam is continuous.
  for (std::size_t i = 0; i < fade; ++i) {
    float x = static_cast<float>(i) / static_cast<float>(fade) * 0.25f;  // quarter turn
    float in = Sine()(x);
    float out = Sine()(x + 0.25f);
    buffer_[i] = buffer_[i] * in + buffer_[loop + i] * out;
  }
  buffer_.resize(loop);
}

Clip Synth::Finish(std::string name, float peak, bool loop) const {
  Clip clip;
  clip.name = std::move(name);
  clip.sampleRate = kSampleRate;
  clip.channels = 1;
  clip.loop = loop;
  clip.samples.resize(buffer_.size());

  float maxAbs = 0.f;
  for (float s : buffer_) maxAbs = std::max(maxAbs, std::fabs(s));
  const float scale = maxAbs > 0.f ? peak / maxAbs : 0.f;

  const std::size_t n = buffer_.size();
  const std::size_t fade =
      loop ? 0 : std::min(n / 2, static_cast<std::size_t>(kEdgeFadeSeconds * kSampleRate));
  for (std::size_t i = 0; i < n; ++i) {
    float g = scale;
    if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
    if (n - 1 - i < fade) g *= static_cast<float>(n - 1 - i) / static_cast<float>(fade);
    float v = std::clamp(buffer_[i] * g, -1.f, 1.f) * 32767.f;
    clip.samples[i] = static_cast<std::int16_t>(std::lrint(v));
  }
  return clip;
}

}  // namespace engine
