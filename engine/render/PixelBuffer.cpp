/*
 * Writes a pixel buffer to a PNG file, turning its bottom-up rows over first.
 */
#include "engine/render/PixelBuffer.h"

#include <stb_image_write.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

bool PixelBuffer::SavePng(const std::string& path) const {
  if (Empty() || rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Error("screenshot: nothing to save to ", path);
    return false;
  }
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> topDown(rgba.size());
  // For height 3, output row 0 comes from source row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < height; ++y)
    std::copy_n(&rgba[static_cast<size_t>(height - 1 - y) * stride], stride, &topDown[y * stride]);
  if (!stbi_write_png(path.c_str(), width, height, 4, topDown.data(), static_cast<int>(stride))) {
    Log::Error("screenshot: cannot write ", path);
    return false;
  }
  return true;
}

}  // namespace engine
