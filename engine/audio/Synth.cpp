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
// Reused notes are kept up to this many samples (4 MB), plenty for the music.
constexpr std::size_t kMaxRenderedSamples = 1 << 20;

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

// Phases advance by less than one period per sample, so one subtraction wraps
// them (and keeps floor's library call out of the inner loop).
float Wrap01(float x) { return x >= 1.f ? x - 1.f : x; }

// The ADSR shape of one note, with reciprocals ready for the per-sample loop.
// Decay and release fall along a square curve, which sounds more natural than
// a straight line.
class EnvelopeShape {
 public:
  EnvelopeShape(const Envelope& e, float length)
      : e_(e),
        length_(length),
        invAttack_(e.attack > 0.f ? 1.f / e.attack : 0.f),
        invDecay_(e.decay > 0.f ? 1.f / e.decay : 0.f),
        invRelease_(e.release > 0.f ? 1.f / e.release : 0.f),
        releaseFrom_(Held(length)) {}

  float operator()(float t) const {
    if (t < length_) return Held(t);
    float x = 1.f - (t - length_) * invRelease_;
    return x > 0.f ? releaseFrom_ * x * x : 0.f;
  }

 private:
  // Level while the key is held, t seconds after note-on.
  float Held(float t) const {
    if (t < e_.attack) return t * invAttack_;
    t -= std::max(e_.attack, 0.f);
    if (t < e_.decay) {
      float x = 1.f - t * invDecay_;
      return e_.sustain + (1.f - e_.sustain) * x * x;
    }
    return e_.sustain;
  }

  Envelope e_;
  float length_, invAttack_, invDecay_, invRelease_, releaseFrom_;
};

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
      case FilterKind::LowPass:
        return v2;
      case FilterKind::BandPass:
        return v1;
      case FilterKind::HighPass:
        return in - k_ * v1 - v2;
      case FilterKind::None:
        break;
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

namespace {

std::uint32_t NextRandom(std::uint32_t& state) {
  // xorshift32: tiny, fast and the same on every platform.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

float RandomSample(std::uint32_t& state) {
  return static_cast<float>(NextRandom(state) >> 8) * (2.f / 16777216.f) - 1.f;
}

// Runs a periodic waveform over `out`, following the note's sweep and vibrato.
// `wave(phase, step)` gives one sample; taking it as a template parameter lets
// the compiler build one tight loop per waveform.
template <class WaveFn>
void Oscillate(std::vector<float>& out, const Note& note, WaveFn wave) {
  const float dt = 1.f / static_cast<float>(Synth::kSampleRate);
  const std::size_t count = out.size();
  // Exponential sweeps become a constant per-sample ratio.
  const float sweepSeconds = note.sweepTime > 0.f ? note.sweepTime : count * dt;
  const std::size_t sweepSamples = std::max<std::size_t>(1, std::lround(sweepSeconds / dt));
  const bool sweeping = note.freqEnd > 0.f && note.freq > 0.f;
  const float sweepRatio =
      sweeping ? std::pow(note.freqEnd / note.freq, 1.f / static_cast<float>(sweepSamples)) : 1.f;
  const bool vibrato = note.vibratoHz > 0.f && note.vibratoDepth != 0.f;
  const float vibratoScale = note.vibratoDepth / 12.f * std::numbers::ln2_v<float>;
  const float vibratoStep = note.vibratoHz * dt;
  const SineTable& sine = Sine();

  float freq = note.freq;
  float phase = 0.f;
  float vibratoPhase = 0.f;
  for (std::size_t i = 0; i < count; ++i) {
    float f = freq;
    if (vibrato) {
      // 2^x to second order: vibrato stays within a semitone or so.
      const float x = vibratoScale * sine(vibratoPhase);
      f *= 1.f + x + 0.5f * x * x;
      vibratoPhase = Wrap01(vibratoPhase + vibratoStep);
    }
    const float step = std::min(f * dt, 0.5f);
    out[i] = wave(phase, step);
    phase = Wrap01(phase + step);
    if (sweeping && i < sweepSamples) freq *= sweepRatio;
  }
}

template <FilterKind kKind>
void FilterRun(std::vector<float>& samples, const Note& note) {
  const float fs = static_cast<float>(Synth::kSampleRate);
  StateVariableFilter filter;
  float cutoff = note.cutoff;
  filter.Tune(cutoff, note.resonance, fs);
  if (note.cutoffEnd <= 0.f) {
    for (float& s : samples) s = filter.Process(s, kKind);
    return;
  }
  // A swept cutoff moves exponentially over the whole note, retuned in blocks.
  const float ratio = std::pow(note.cutoffEnd / note.cutoff,
                               1.f / std::max(1.f, static_cast<float>(samples.size())));
  const float blockRatio = std::pow(ratio, static_cast<float>(kFilterUpdateSamples));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i % kFilterUpdateSamples == 0 && i > 0) {
      cutoff *= blockRatio;
      filter.Tune(cutoff, note.resonance, fs);
    }
    samples[i] = filter.Process(samples[i], kKind);
  }
}

}  // namespace

float Synth::Random() { return RandomSample(rng_); }

float Synth::RandomRange(float lo, float hi) { return lo + (hi - lo) * (Random() * 0.5f + 0.5f); }

float Synth::MidiToHz(float note) { return 440.f * std::exp2((note - 69.f) / 12.f); }

void Synth::Add(const Note& note) {
  const float fs = static_cast<float>(kSampleRate);
  const float total = note.length + std::max(note.env.release, 0.f);
  const long first = std::lround(note.start * fs);
  const long count = static_cast<long>(std::ceil(total * fs));
  const long size = static_cast<long>(buffer_.size());
  if (count <= 0 || first >= size || first + count <= 0) return;

  const std::vector<float>* samples = &scratch_;
  if (note.wave == Wave::Noise) {
    Render(note, scratch_);
  } else {
    Note key = note;
    key.start = 0.f;
    auto it = std::find_if(rendered_.begin(), rendered_.end(),
                           [&](const Rendered& r) { return r.note == key; });
    if (it != rendered_.end()) {
      samples = &it->samples;
    } else if (renderedSamples_ + static_cast<std::size_t>(count) <= kMaxRenderedSamples) {
      rendered_.push_back({key, {}});
      Render(note, rendered_.back().samples);
      renderedSamples_ += static_cast<std::size_t>(count);
      samples = &rendered_.back().samples;
    } else {
      Render(note, scratch_);
    }
  }

  const long from = std::max(0L, -first);
  const long to = std::min(count, size - first);
  for (long i = from; i < to; ++i) buffer_[first + i] += (*samples)[i];
}

void Synth::Render(const Note& note, std::vector<float>& out) {
  const float fs = static_cast<float>(kSampleRate);
  const float total = note.length + std::max(note.env.release, 0.f);
  const std::size_t count = static_cast<std::size_t>(std::ceil(total * fs));

  // Each stage is one simple loop over the whole note.
  out.assign(count, 0.f);
  switch (note.wave) {
    case Wave::Sine: {
      const SineTable& sine = Sine();
      Oscillate(out, note, [&](float phase, float) { return sine(phase); });
      break;
    }
    case Wave::Triangle:
      Oscillate(out, note, [](float phase, float) { return 1.f - 4.f * std::fabs(phase - 0.5f); });
      break;
    case Wave::Saw:
      Oscillate(out, note,
                [](float phase, float step) { return 2.f * phase - 1.f - PolyBlep(phase, step); });
      break;
    case Wave::Square: {
      const float duty = note.duty;
      Oscillate(out, note, [duty](float phase, float step) {
        return (phase < duty ? 1.f : -1.f) + PolyBlep(phase, step) -
               PolyBlep(Wrap01(phase + (1.f - duty)), step);
      });
      break;
    }
    case Wave::Noise:
      for (float& s : out) s = RandomSample(rng_);
      break;
  }

  switch (note.filter) {
    case FilterKind::LowPass:
      FilterRun<FilterKind::LowPass>(out, note);
      break;
    case FilterKind::HighPass:
      FilterRun<FilterKind::HighPass>(out, note);
      break;
    case FilterKind::BandPass:
      FilterRun<FilterKind::BandPass>(out, note);
      break;
    case FilterKind::None:
      break;
  }

  const EnvelopeShape envelope(note.env, note.length);
  const float dt = 1.f / fs;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] *= note.gain * envelope(static_cast<float>(i) * dt);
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
