/*
 * Turns strings into GL textures and reuses them: Text returns a cached entry or rasterizes and
 * uploads a new one, stamping it with frameIndex either way, and EvictTexts deletes entries whose
 * stamp is too old.
 */
#include "engine/render/RendererParts.h"

namespace engine {

const CachedText* Renderer::Impl::Text(const std::string& text, int fontPx, int wrapPx,
                                       TextAlign align) {
  if (text.empty() || fontPx <= 0 || !rasterizer) return nullptr;
  // The text comes last, after three numbers, so a '|' inside it cannot make two different
  // requests share a key.
  std::string key = std::to_string(fontPx) + '|' + std::to_string(wrapPx) + '|' +
                    std::to_string(static_cast<int>(align)) + '|' + text;
  auto it = textCache.find(key);
  if (it != textCache.end()) {
    it->second.lastFrame = frameIndex;
    return &it->second;
  }
  TextBitmap bitmap;
  if (!rasterizer->Render(text, fontPx, wrapPx, align, bitmap)) return nullptr;
  CachedText entry;
  entry.width = bitmap.width;
  entry.height = bitmap.height;
  entry.lastFrame = frameIndex;
  glGenTextures(1, &entry.texture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  // At one byte per pixel, the default alignment of 4 would make GL read a 5-pixel row as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, bitmap.width, bitmap.height, 0, GL_RED, GL_UNSIGNED_BYTE,
               bitmap.alpha.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Mipmaps keep labels far away from shimmering; UI text samples level 0.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return &textCache.emplace(std::move(key), entry).first->second;
}

void Renderer::Impl::EvictTexts() {
  const uint64_t keep = static_cast<uint64_t>(std::max(options.textCacheFrames, 1));
  for (auto it = textCache.begin(); it != textCache.end();) {
    // With keep at 2, an entry last used in frame 10 survives frame 12 and goes in frame 13.
    // Subtracting from frameIndex instead would wrap in the first frames.
    if (it->second.lastFrame + keep < frameIndex) {
      glDeleteTextures(1, &it->second.texture);
      it = textCache.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
