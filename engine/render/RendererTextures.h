#pragma once
// The renderer as the players' TextureUploader: video pictures become
// Renderer textures that UI Images show. The window app provides it.

#include "engine/video/TextureUploader.h"

namespace engine {

class Renderer;

class RendererTextures final : public TextureUploader {
 public:
  /// Uploads through `renderer`, which must outlive this object.
  explicit RendererTextures(Renderer& renderer) : renderer(renderer) {}

  uint32_t Create(int width, int height, const uint8_t* rgba) override;
  bool Update(uint32_t texture, int width, int height, const uint8_t* rgba) override;
  void Destroy(uint32_t texture) override;
  uint32_t GlTexture(uint32_t texture) const override;

 private:
  Renderer& renderer;
};

}  // namespace engine
