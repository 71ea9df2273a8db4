/*
 * Draws a string with SDL_ttf, converts the surface to a fixed pixel layout and keeps just its
 * alpha bytes. Render and LineHeight both get their font from Font, which opens a size on first
 * use and holds it until the destructor.
 */
#include "engine/render/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

TextRasterizer::TextRasterizer(std::string path) : fontPath(std::move(path)) {
  // SDL_ttf counts its initialisations, so each rasterizer owns one.
  ttfReady = TTF_Init() == 0;
  if (!ttfReady) Log::Error("text: SDL_ttf failed: ", TTF_GetError());
}

TextRasterizer::~TextRasterizer() {
  // Fonts are closed while SDL_ttf is still up, and TTF_Quit runs only to balance a TTF_Init that
  // succeeded.
  for (auto& [size, font] : fonts)
    if (font) TTF_CloseFont(static_cast<TTF_Font*>(font));
  if (ttfReady) TTF_Quit();
}

void* TextRasterizer::Font(int fontPx) {
  // Clamped before the lookup, so sizes 600 and 512 share one entry.
  fontPx = std::clamp(fontPx, 1, 512);
  auto it = fonts.find(fontPx);
  if (it != fonts.end()) return it->second;
  TTF_Font* font = ttfReady ? TTF_OpenFont(fontPath.c_str(), fontPx) : nullptr;
  if (!font && !reportedFailure) {
    Log::Error("text: cannot open font ", fontPath, ": ", TTF_GetError());
    reportedFailure = true;
  }
  // A failed open is stored as null too, so that size is not tried again.
  fonts.emplace(fontPx, font);
  return font;
}

int TextRasterizer::LineHeight(int fontPx) {
  TTF_Font* font = static_cast<TTF_Font*>(Font(fontPx));
  return font ? TTF_FontLineSkip(font) : 0;
}

bool TextRasterizer::Render(const std::string& text, int fontPx, int wrapPx, TextAlign align,
                            TextBitmap& out) {
  out = {};
  if (text.empty()) return false;
  TTF_Font* font = static_cast<TTF_Font*>(Font(fontPx));
  if (!font) return false;
  // Alignment is state of the cached font, which callers share, so it is set before each render.
  TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                            : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
      font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(std::max(wrapPx, 0)));
  if (!surface) return false;
  // In ARGB8888 a pixel is one 32-bit value with alpha in its top byte, which the shift by 24
  // below relies on.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  if (!argb) return false;
  SDL_LockSurface(argb);
  out.width = argb->w;
  out.height = argb->h;
  out.alpha.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    // Rows are stepped by pitch, in bytes, because a surface row may be padded beyond its width.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) +
                                                      static_cast<size_t>(y) * argb->pitch);
    for (int x = 0; x < out.width; ++x)
      out.alpha[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return out.width > 0 && out.height > 0;
}

}  // namespace engine
