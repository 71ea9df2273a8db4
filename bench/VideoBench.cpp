// What a playing promotion video costs. The worker's cost per picture (decode
// plus conversion to RGBA, fitted into the texture) at 720p, at its own size
// and letterboxed into a portrait full screen; and the main thread's share,
// uploading one picture into a texture of the offscreen software GL context.
// The clip is made once by our encoder (2 s at 24 fps).

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Renderer.h"
#include "engine/video/ClipEncoder.h"
#include "engine/video/FfmpegDecoder.h"

namespace {

using namespace engine;

const std::filesystem::path& Clip720() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "sundae-bench-720p.mp4";
    std::string error;
    if (!ClipEncoder::Write(p, {1280, 720, 48, 24}, error)) p.clear();
    return p;
  }();
  return path;
}

void BM_DecodePicture720p(benchmark::State& state) {
  FfmpegDecoder decoder;
  decoder.SetOutputSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (Clip720().empty() || !decoder.OpenFile(Clip720())) {
    state.SkipWithError("no clip");
    return;
  }
  VideoFrame frame;
  for (auto _ : state) {
    if (decoder.Read(frame) != VideoDecoder::Result::Frame) {
      state.PauseTiming();
      decoder.Rewind();
      state.ResumeTiming();
      decoder.Read(frame);
    }
    benchmark::DoNotOptimize(frame.rgba.data());
  }
  state.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height));
}
// 0 x 0: the clip's own 1280x720; 1080 x 1920: fitted into a portrait screen.
BENCHMARK(BM_DecodePicture720p)->Args({0, 0})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

void BM_UploadPicture720p(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SdlWindow window;
  SdlWindowOptions options;
  options.width = 270;
  options.height = 480;
  options.hidden = true;
  options.vsync = false;
  MeshLibrary meshes;
  Renderer renderer;
  if (!window.Open(options) || !renderer.Init(meshes)) {
    state.SkipWithError("no OpenGL ES 3 context");
    return;
  }
  std::vector<uint8_t> rgba(1280 * 720 * 4, 128);
  const TextureId texture = renderer.CreateTexture(1280, 720, rgba.data());
  for (auto _ : state) {
    renderer.UpdateTexture(texture, 1280, 720, rgba.data());
    glFinish();
  }
  renderer.DestroyTexture(texture);
}
BENCHMARK(BM_UploadPicture720p)->Unit(benchmark::kMillisecond);

}  // namespace
