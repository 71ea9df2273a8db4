#pragma once
// One decoded picture and what the decoder knows of the clip it came from.

#include <cstdint>
#include <vector>

namespace engine {

/// What opening a clip found out. Sizes are the clip's own, before any fitting.
struct VideoInfo {
  int width = 0;
  int height = 0;
  double frameRate = 0;  // frames per second; 0 when the container does not say
  double duration = 0;   // seconds; 0 when unknown
};

/// A picture ready for a texture: RGBA8, rows top-down, `width` × `height`
/// pixels (the output size, bars included when it was letterboxed).
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  /// Seconds from the start of playback. Keeps growing across loops, so the
  /// frames of one stream are always in order.
  double time = 0;
};

}  // namespace engine
