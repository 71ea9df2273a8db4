#pragma once
// A sound held in memory as 16-bit PCM. Clips are made once by the synthesiser
// (on first use) and never change afterwards, so backends may keep pointers to them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Clip {
  std::string name{};
  int sampleRate = 44100;
  int channels = 1;   // samples are interleaved when above 1
  bool loop = false;  // made to repeat seamlessly (music, ambience)
  std::vector<std::int16_t> samples{};

  /// Number of sample frames (one sample per channel each).
  std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
  /// Length in seconds.
  float Duration() const {
    return sampleRate > 0 ? static_cast<float>(Frames()) / static_cast<float>(sampleRate) : 0.f;
  }
};

}  // namespace engine
