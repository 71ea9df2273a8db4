#pragma once
// Writes clips as RIFF/WAVE (16-bit PCM), so a person can dump a clip to a
// file to listen to it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Clip.h"

namespace engine {

class WavWriter {
 public:
  /// The clip as a complete .wav file in memory.
  static std::vector<std::uint8_t> Encode(const Clip& clip);

  /// Writes the clip to `path`; false if the file cannot be written.
  static bool Write(const Clip& clip, const std::string& path);
};

}  // namespace engine
