#include "engine/core/FloatText.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

std::string ShortestFloatText(float value) {
  // Nine significant digits always read back; the first precision that does is
  // the shortest, and rounding to nearest picks the closest text of that length.
  char buf[32];
  for (int digits = 1; digits < 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
  return buf;
}

}  // namespace engine
