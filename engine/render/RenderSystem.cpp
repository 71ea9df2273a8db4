/*
 * Runs the draw step: the scene gatherer fills the frame, run-time pictures in its UI list are
 * swapped for texture ids, and the renderer draws the result. Textures are cached across frames by
 * picture address.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Picture.h"

namespace engine {

RenderSystem::RenderSystem(Engine& engine, const MeshLibrary& meshes, Renderer& renderer,
                           SceneRendererOptions options)
    : engine(engine), renderer(renderer), scene(engine, meshes, options) {
  engine.SetSystem(SystemSlot::Render, *this);
}

RenderSystem::~RenderSystem() {
  engine.RemoveSystem(SystemSlot::Render, *this);
  // The renderer must still be alive here, as it owns the GL side of these textures.
  for (auto& [key, p] : pictures) renderer.DestroyTexture(p.texture);
}

void RenderSystem::SetViewport(int w, int h) {
  width = w;
  height = h;
}

void RenderSystem::Render() {
  if (width <= 0 || height <= 0) return;  // minimised
  scene.Gather(width, height, frame);
  ResolvePictures();
  renderer.Draw(frame);
}

void RenderSystem::ResolvePictures() {
  // Marks start cleared so that the sweep at the end finds pictures this frame does not show.
  for (auto& [key, p] : pictures) p.used = false;
  for (UiDraw& item : frame.ui) {
    auto* r = std::get_if<UiRectDraw>(&item);
    if (!r || !r->picture || r->texture != kNoTexture) continue;  // a set texture wins
    PictureTexture& p = pictures[r->picture.get()];
    // A freed picture's address may be reused by a new one: the weak pointer tells.
    if (p.texture != kNoTexture && p.picture.lock() != r->picture) {
      renderer.DestroyTexture(p.texture);
      p.texture = kNoTexture;
    }
    if (p.texture == kNoTexture) {
      p.picture = r->picture;
      p.texture = renderer.CreateTexture(r->picture->width, r->picture->height, r->picture->rgba.data());
    }
    p.used = true;
    // Two rects showing the same picture end up with one shared texture.
    r->texture = p.texture;
  }
  for (auto it = pictures.begin(); it != pictures.end();) {
    if (!it->second.used) {
      renderer.DestroyTexture(it->second.texture);
      it = pictures.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
