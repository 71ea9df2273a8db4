#pragma once
// An RGBA8 image read back from the renderer, for screenshots and tests.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba8&) const = default;
};

struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows bottom-up, the viewport's and the UI's origin

  /// True when nothing was read.
  bool Empty() const { return width <= 0 || height <= 0; }
  /// The pixel at (x, y) from the bottom-left; black and clear outside the image.
  Rgba8 At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  /// Writes a PNG, top row first as image viewers expect; false, logged, on failure.
  bool SavePng(const std::string& path) const;
};

}  // namespace engine
