/*
 * Passes each texture call straight on to the Renderer held by reference, so the ids callers get
 * are the renderer's own and no texture state is kept here.
 */
#include "engine/render/RendererTextures.h"

#include "engine/render/Renderer.h"

namespace engine {

uint32_t RendererTextures::Create(int width, int height, const uint8_t* rgba) {
  return renderer.CreateTexture(width, height, rgba);
}

bool RendererTextures::Update(uint32_t texture, int width, int height, const uint8_t* rgba) {
  return renderer.UpdateTexture(texture, width, height, rgba);
}

void RendererTextures::Destroy(uint32_t texture) { renderer.DestroyTexture(texture); }

uint32_t RendererTextures::GlTexture(uint32_t texture) const { return renderer.GlTexture(texture); }

}  // namespace engine
