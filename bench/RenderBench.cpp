// Cost of drawing many props: thousands of cones with cream, most of them
// sharing two meshes, in the offscreen software GL context.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>

#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Renderer.h"
#include "game/assets/GameMeshes.h"

namespace {

using namespace engine;

// Builds one fixed frame of cone and cream pairs before timing starts, then redraws it each
// iteration, so the time covers drawing and not filling the list. The window is declared before
// the renderer, so its context outlives the renderer at scope exit.
void BM_DrawCones(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SdlWindow window;
  SdlWindowOptions options;
  options.width = 270;
  options.height = 480;
  options.hidden = true;
  options.vsync = false;
  options.msaaSamples = static_cast<int>(state.range(1));
  game::DefineGameMeshes();
  MeshLibrary meshes;
  Renderer renderer;
  // Init runs only once Open has succeeded, since it needs the window's GL context.
  if (!window.Open(options) || !renderer.Init(meshes)) {
    state.SkipWithError("no OpenGL ES 3 context");
    return;
  }
  RenderFrame frame;
  Vec3 eye{0, 6, -8};
  frame.camera.view = Mat4::LookAt(eye, {0, 0, 10}, {0, 1, 0});
  // With 5000 cones the last row, z = 199.6, lies about 199 deep along the view, just inside the
  // far plane at 200.
  frame.camera.projection = Mat4::Perspective(1.f, 270.f / 480.f, 0.1f, 200.f);
  frame.camera.position = eye;
  frame.camera.viewportWidth = 270;
  frame.camera.viewportHeight = 480;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    // Rows of ten: i = 25 gives x = 5 * 0.4 - 2 = 0 and, by integer division, z = 2 * 0.4 = 0.8.
    Vec3 at{static_cast<float>(i % 10) * 0.4f - 2.f, 0, static_cast<float>(i / 10) * 0.4f};
    MeshDraw cone;
    cone.mesh = meshes.Find("cone");
    cone.model = Mat4::TRS(at, {}, {0.3f, 0.3f, 0.3f});
    frame.meshes.push_back(cone);
    MeshDraw cream = cone;
    cream.mesh = meshes.Find("cream");
    cream.model = Mat4::TRS(at + Vec3{0, 0.28f, 0}, {}, {0.3f, 0.3f, 0.3f});
    cream.color = {1.f, 0.8f, 0.9f};
    frame.meshes.push_back(cream);
  }
  for (auto _ : state) {
    renderer.Draw(frame);
    glFinish();  // count the GPU's work, not just the submission
  }
  state.counters["drawCalls"] = renderer.Stats().drawCalls;
  state.counters["drawn"] = renderer.Stats().meshInstances;
  // Two draws per cone: 1000 cones count as 2000 items per iteration.
  state.SetItemsProcessed(state.iterations() * count * 2);
}
// Arguments: cones, multisampling.
BENCHMARK(BM_DrawCones)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({1000, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
