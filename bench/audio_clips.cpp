// Cost of the synthesised sound set: the window app's audio device makes
// every clip when it opens, so this is time before its first frame (headless
// runs make none).

#include <benchmark/benchmark.h>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/WavWriter.h"
#include "game/assets/GameSounds.h"

namespace {

void BM_GenerateClipLibrary(benchmark::State& state) {
  std::size_t samples = 0;
  for (auto _ : state) {
    engine::ClipLibrary library;
    game::AddGameSounds(library);
    samples = 0;
    for (const std::string& name : library.Names()) samples += library.Find(name)->samples.size();
    benchmark::DoNotOptimize(samples);
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_GenerateClipLibrary)->Unit(benchmark::kMillisecond);

// Every clip written as WAV, as a dump of the whole set would.
void BM_EncodeAllClips(benchmark::State& state) {
  engine::ClipLibrary library;
  game::AddGameSounds(library);
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const std::string& name : library.Names()) {
      bytes += engine::WavWriter::Encode(*library.Find(name)).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_EncodeAllClips)->Unit(benchmark::kMillisecond);

}  // namespace
