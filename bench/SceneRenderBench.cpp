// Cost of showing the game scene on the longest level (Level20): gathering the
// scene into a frame (the CPU side, no GL), and gathering plus drawing it with
// the software GL driver offscreen, on a run in progress and while the game
// itself steps frames.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Button.h"
#include "game/GameTypes.h"
#include "game/PrefKeys.h"
#include "game/assets/GameAssets.h"

namespace {

using namespace engine;

constexpr int kWidth = 540, kHeight = 960;
constexpr int kLevel = 20;

// The game scene on Level20, the run started and `seconds` into it.
std::unique_ptr<HeadlessRuntime> RunningLevel(float seconds) {
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  auto sim = std::make_unique<HeadlessRuntime>(
      HeadlessConfig{{SUNDAE_SOURCE_DIR "/content"}, {}, kWidth, kHeight});
  sim->GetEngine().random.Seed(11);
  sim->GetEngine().Get<engine::PrefStore>().SetInt(game::PrefKeys::kLevelNo, kLevel);
  if (!sim->GetRuntime().LoadScene(1)) return nullptr;
  sim->Frames(90);
  // Level20 offers the rate-us prompt first; a tap cannot start the run under it.
  if (GameObject* later =
          sim->GetEngine().scenes.FindByPath("/Canvas/RateUsPanel/Popup/LaterButton");
      later && later->ActiveInHierarchy())
    if (auto* button = later->GetComponent<Button>()) button->Click();
  sim->Frames(2);
  sim->Input().PointerDown(kWidth / 2.f, kHeight / 3.f);
  sim->Frames(static_cast<int>(seconds * 60));
  return sim;
}

struct Gl {
  SdlWindow window;
  Renderer renderer;
  bool Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;
    return window.Open(options) && renderer.Init(Runtime::Meshes());
  }
};

void BM_GatherLevel20(benchmark::State& state) {
  auto sim = RunningLevel(static_cast<float>(state.range(0)));
  if (!sim) return state.SkipWithError("the game scene did not load");
  SceneRenderer scene(sim->GetEngine(), Runtime::Meshes());
  RenderFrame frame;
  for (auto _ : state) {
    scene.Gather(kWidth, kHeight, frame);
    benchmark::DoNotOptimize(frame.meshes.data());
  }
  state.counters["meshes"] = scene.Stats().meshes;
  state.counters["labels"] = scene.Stats().labels;
  state.counters["culledLabels"] = scene.Stats().culledLabels;
  state.counters["ui"] = scene.Stats().uiItems;
  if (GameObject* holder = sim->GetEngine().scenes.FindByPath("/Holder"))
    state.counters["holderZ"] = holder->GetTransform().Position().z;
}
// Argument: seconds into the run.
BENCHMARK(BM_GatherLevel20)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_GatherAndDrawLevel20(benchmark::State& state) {
  Gl gl;
  if (!gl.Open()) return state.SkipWithError("no OpenGL ES 3 context");
  auto sim = RunningLevel(static_cast<float>(state.range(0)));
  if (!sim) return state.SkipWithError("the game scene did not load");
  SceneRenderer scene(sim->GetEngine(), Runtime::Meshes());
  RenderFrame frame;
  for (auto _ : state) {
    scene.Gather(kWidth, kHeight, frame);
    gl.renderer.Draw(frame);
    glFinish();  // count the GPU's work, not just the submission
  }
  state.counters["drawCalls"] = gl.renderer.Stats().drawCalls;
  state.counters["drawn"] = gl.renderer.Stats().meshInstances;
  state.counters["triangles"] = gl.renderer.Stats().triangles;
}
BENCHMARK(BM_GatherAndDrawLevel20)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The whole frame as the window runs it: the game's frame of 1/60 s with the
// render system drawing at its end. Each repetition plays the first 5 s of
// the run again.
void BM_GameFrameLevel20(benchmark::State& state) {
  Gl gl;
  if (!gl.Open()) return state.SkipWithError("no OpenGL ES 3 context");
  auto sim = RunningLevel(0);
  if (!sim) return state.SkipWithError("the game scene did not load");
  RenderSystem render(sim->GetEngine(), Runtime::Meshes(), gl.renderer);
  render.SetViewport(kWidth, kHeight);
  for (auto _ : state) {
    sim->GetEngine().Frame(HeadlessRuntime::kFrameTime);
    glFinish();
  }
  state.counters["meshes"] = render.Gatherer().Stats().meshes;
}
BENCHMARK(BM_GameFrameLevel20)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
