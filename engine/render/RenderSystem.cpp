#include "engine/render/RenderSystem.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

RenderSystem::RenderSystem(Engine& engine, const MeshLibrary& meshes, Renderer& renderer,
                           SceneRendererOptions options)
    : engine(engine), renderer(renderer), scene(engine, meshes, options) {
  engine.AddSystem(*this);
}

RenderSystem::~RenderSystem() { engine.RemoveSystem(*this); }

void RenderSystem::SetViewport(int w, int h) {
  width = w;
  height = h;
}

void RenderSystem::Render() {
  if (width <= 0 || height <= 0) return;  // minimised
  scene.Gather(width, height, frame);
  renderer.Draw(frame);
}

}  // namespace engine
