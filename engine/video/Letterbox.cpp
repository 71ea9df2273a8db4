/*
 * Computes the centred rectangle a picture fills inside a target without stretching.
 */
#include "engine/video/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

VideoRect FitInside(int width, int height, int targetWidth, int targetHeight) {
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return {};
  // Compare the aspects in integers so equal ones give the whole target exactly.
  const long long wide = static_cast<long long>(width) * targetHeight;
  const long long tall = static_cast<long long>(height) * targetWidth;
  if (wide == tall) return {0, 0, targetWidth, targetHeight};
  if (wide > tall) {
    // 1920x1080 in 640x480: `wide` is 921600 and `tall` 691200, so the width is filled, the height
    // becomes 640 * 1080 / 1920 = 360, and y is (480 - 360) / 2 = 60.
    const double h = static_cast<double>(targetWidth) * height / width;
    const int fitted = std::clamp(static_cast<int>(std::lround(h)), 1, targetHeight);
    return {0, (targetHeight - fitted) / 2, targetWidth, fitted};
  }
  const double w = static_cast<double>(targetHeight) * width / height;
  const int fitted = std::clamp(static_cast<int>(std::lround(w)), 1, targetWidth);
  return {(targetWidth - fitted) / 2, 0, fitted, targetHeight};
}

}  // namespace engine
