#pragma once
// Where video pictures become textures the UI can show (Image::texture). The
// window provides one over its renderer (Engine::Provide<TextureUploader>);
// headless runs have none, and players then decode without uploading.
// Called on the main thread only, with the GL context current.

#include <cstdint>

namespace engine {

class TextureUploader {
 public:
  virtual ~TextureUploader() = default;
  /// A new texture from RGBA8 pixels, rows top-down; 0 on failure.
  virtual uint32_t Create(int width, int height, const uint8_t* rgba) = 0;
  /// Replaces a texture's pixels; the size may change, the id stays.
  virtual bool Update(uint32_t texture, int width, int height, const uint8_t* rgba) = 0;
  virtual void Destroy(uint32_t texture) = 0;
  /// The GL texture object behind `texture`, for streams that draw into it
  /// themselves (VideoStream::DrawsItself); 0 when there is none.
  virtual uint32_t GlTexture(uint32_t /*texture*/) const { return 0; }
};

}  // namespace engine
