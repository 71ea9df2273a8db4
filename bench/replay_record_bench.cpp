// What recording a replay adds to a frame of the game: a second of level 1
// (60 frames of 1/60 s, the stack steered left and right) without a recorder
// and with one, whose digest of the scene and the saved state falls once in
// those 60 frames; and one digest on its own. Headless, with the real content.
// A headless frame draws nothing, so the difference is the recorder's whole
// cost; set it against the window's frame (16.7 ms at 60 fps, of which
// drawing is most), where it must stay under 2%.

#include <benchmark/benchmark.h>

#include "app/replay/ReplayRecorder.h"
#include "app/replay/StateDigest.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "game/GameTypes.h"
#include "game/screens/HomeManager.h"

namespace {

constexpr int kFrames = 60;

struct Level {
  Level() : sim(Config()) {
    game::RegisterGameTypes();
    game::HomeManager::StartInScene(sim.GetEngine(), 1);
    sim.Frames(100);  // the level is built and waits for the first touch
    sim.Input().PointerDown(540, 600);
    sim.Frames(2);
  }
  static engine::HeadlessConfig Config() {
    engine::HeadlessConfig config;
    config.contentRoots = {SUNDAE_SOURCE_DIR "/content"};
    return config;
  }
  // A second of play, steering once each way.
  template <class Around>
  void Second(Around around) {
    for (int i = 0; i < kFrames; ++i) {
      if (i % 30 == 0) sim.Input().PointerMove(i == 0 ? 300.f : 780.f, 600);
      around([this] { sim.GetEngine().Frame(engine::HeadlessRuntime::kFrameTime); });
    }
  }
  engine::HeadlessRuntime sim;
};

void BM_SecondOfPlay(benchmark::State& state) {
  Level level;
  for (auto _ : state) level.Second([](auto frame) { frame(); });
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SecondOfPlay)->Unit(benchmark::kMillisecond);

void BM_SecondOfPlayRecorded(benchmark::State& state) {
  Level level;
  app::ReplaySettings settings;
  app::ReplayRecorder recorder(level.sim.GetRuntime(), settings, "a benchmark");
  recorder.Start();
  for (auto _ : state) {
    level.Second([&recorder](auto frame) {
      recorder.BeforeFrame(engine::HeadlessRuntime::kFrameTime);
      frame();
      recorder.AfterFrame();
    });
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SecondOfPlayRecorded)->Unit(benchmark::kMillisecond);

void BM_Digest(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    auto entries = app::StateDigest::Entries(level.sim.GetEngine());
    benchmark::DoNotOptimize(app::StateDigest::Hash(entries));
  }
}
BENCHMARK(BM_Digest)->Unit(benchmark::kMicrosecond);

}  // namespace
