#pragma once
// Turns strings into alpha bitmaps with SDL_ttf. Text is drawn white; the
// renderer tints it, so one bitmap serves every colour.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace engine {

struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;  // rows top-down
};

class TextRasterizer {
 public:
  explicit TextRasterizer(std::string fontPath);
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  /// Renders `text` at a font size of `fontPx` pixels. Lines break at '\n' and,
  /// when `wrapPx` > 0, where they would pass that width; `align` places the
  /// lines against each other. False for empty text or a font that cannot load
  /// (logged once).
  bool Render(const std::string& text, int fontPx, int wrapPx, TextAlign align, TextBitmap& out);
  /// Distance between baselines at a font size, 0 when the font cannot load.
  int LineHeight(int fontPx);

 private:
  void* Font(int fontPx);  // TTF_Font*, opened once per size

  std::string fontPath;
  std::map<int, void*> fonts;
  bool ttfReady = false;
  bool reportedFailure = false;
};

}  // namespace engine
