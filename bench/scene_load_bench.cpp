// Cost of the scene switches a player waits for: Play on the home screen
// (the game scene built, level 1 included, and its first activations) and the
// way back through the exit panel (the game scene torn down, the home scene's
// copy built and gone). Headless, with the game's real content.

#include <benchmark/benchmark.h>

#include "engine/platform/headless/HeadlessRuntime.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"
#include "game/level/GameplayManager.h"
#include "game/screens/HomeManager.h"

namespace {

engine::HeadlessConfig Config() {
  engine::HeadlessConfig config;
  config.contentRoots = {SUNDAE_SOURCE_DIR "/content"};
  return config;
}

// One Play press: the frame that asks for the load, the load at its end, and
// the next frame (the game scene's Start and first Update).
void BM_HomeToGame(benchmark::State& state) {
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  engine::HeadlessRuntime sim(Config());
  game::HomeManager::StartInScene(sim.GetEngine(), 0);
  sim.Frames(2);
  for (auto _ : state) {
    game::HomeManager::Instance->PlayButtonClick();
    sim.Frames(2);
    state.PauseTiming();
    game::GameplayManager::Instance->ExitGameplay();
    sim.Frames(2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HomeToGame)->Unit(benchmark::kMillisecond);

void BM_GameToHome(benchmark::State& state) {
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  engine::HeadlessRuntime sim(Config());
  game::HomeManager::StartInScene(sim.GetEngine(), 0);
  sim.Frames(2);
  for (auto _ : state) {
    state.PauseTiming();
    game::HomeManager::Instance->PlayButtonClick();
    sim.Frames(2);
    state.ResumeTiming();
    game::GameplayManager::Instance->ExitGameplay();
    sim.Frames(2);
  }
}
BENCHMARK(BM_GameToHome)->Unit(benchmark::kMillisecond);

}  // namespace
