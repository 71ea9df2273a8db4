#pragma once
// The renderer's place in the frame: in the draw step it gathers the scenes
// into a RenderFrame and draws it. The window platform adds one; headless runs
// have none, so nothing is drawn there.

#include <unordered_map>

#include "engine/core/FrameSystem.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

class Engine;
class MeshLibrary;
class Renderer;

class RenderSystem final : public FrameSystem {
 public:
  /// Joins `engine`'s frame and draws with `renderer`, which must be ready and
  /// stay usable (its context current at draw time) while this system lives.
  RenderSystem(Engine& engine, const MeshLibrary& meshes, Renderer& renderer,
               SceneRendererOptions options = {});
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  /// The drawable's size in pixels; the camera's aspect and the UI follow it.
  void SetViewport(int width, int height);
  int ViewportWidth() const { return width; }
  int ViewportHeight() const { return height; }

  /// Gathers the scenes and draws them.
  void Render() override;

  /// The frame drawn last (for tests and screenshots).
  const RenderFrame& LastFrame() const { return frame; }
  const SceneRenderer& Gatherer() const { return scene; }

 private:
  /// Uploads the frame's new pictures, frees those no longer shown.
  void ResolvePictures();

  struct PictureTexture {
    std::weak_ptr<const Picture> picture;
    TextureId texture = kNoTexture;
    bool used = false;
  };

  Engine& engine;
  Renderer& renderer;
  std::unordered_map<const Picture*, PictureTexture> pictures;
  SceneRenderer scene;
  RenderFrame frame;
  int width = 540, height = 960;
};

}  // namespace engine
