// sundae: Sundae Rush in a window. Opens the window and the sound device,
// checks the content, opens the home screen (or the scene asked for) and runs
// the frame loop until the window closes — or, with --screenshot, for a fixed
// number of frames of 1/60 s, writing the last one as a PNG.
// Exit status: 0 ran, 1 the game or a script line failed, 2 bad options.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/sundae/AppOptions.h"
#include "app/sundae/ScriptPlayer.h"
#include "app/sundae/VideoOverlay.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/core/Log.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/QuietStderr.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RendererTextures.h"
#include "engine/render/Renderer.h"
#include "engine/sdk/LocalAnalytics.h"
#include "engine/sdk/LocalRewardedAds.h"
#include "engine/sdk/QuitService.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/FfmpegVideo.h"
#include "engine/video/TextureUploader.h"
#include "game/GameTypes.h"
#include "game/Settings.h"
#include "game/promo/CrossPromotionAds.h"
#include "game/services/AdsManager.h"
#include "game/screens/HomeManager.h"
#include "game/screens/UIManager.h"

namespace {

constexpr float kScreenshotFrameTime = 1.f / 60.f;

int Run(const game::AppOptions& options) {
  game::RegisterGameTypes();

  engine::SdlPlatform platform;
  engine::SdlWindowOptions windowOptions;
  windowOptions.width = options.windowWidth;
  windowOptions.height = options.windowHeight;
  // A screenshot run steps fixed frames as fast as it can.
  const bool screenshot = !options.screenshot.empty();
  windowOptions.vsync = !screenshot;
  if (!platform.Open(windowOptions)) return 1;

  engine::Renderer renderer;
  if (!renderer.Init(engine::Runtime::Meshes())) return 1;
  const bool offscreen = engine::SdlWindow::Offscreen();

  auto device = std::make_unique<engine::SdlDevice>(
      engine::SdlDeviceOptions{options.packageName, options.dataDir, options.network});
  device->SetWindow(platform.Window().Handle());
  engine::SdlDevice& sdlDevice = *device;
  auto audio = std::make_unique<engine::SdlMixerAudio>(engine::Runtime::Clips());
  engine::SdlMixerAudio& mixer = *audio;
  const std::filesystem::path dataDir = device->DataDir();
  auto analytics = std::make_unique<engine::LocalAnalytics>(dataDir);

  engine::Runtime runtime({options.ContentRoots(), dataDir, platform.Width(), platform.Height(), options.caBundle},
                          {std::move(device), std::move(audio), std::move(analytics)});
  if (options.seed) runtime.engine.random.Seed(*options.seed);
  engine::LocalAdSettings ads = options.ads;
  if (options.seed) ads.seed = *options.seed;
  runtime.SetRewardedAds(std::make_unique<engine::LocalRewardedAds>(runtime.engine, runtime.notifications, ads));
  if (!options.adUnit.empty()) game::AdsManager::productionAdUnitId = options.adUnit;
  if (!options.testAdUnit.empty()) game::AdsManager::sampleAdUnitId = options.testAdUnit;
  if (!options.catalogueHost.empty()) game::CrossPromotionAds::catalogueHost = options.catalogueHost;
  if (!options.recordUrls.empty()) {
    // Demos and tests see where a button leads without a browser or store opening.
    sdlDevice.SetOpener([file = options.recordUrls](const std::string& url) {
      std::ofstream out(file, std::ios::app);
      out << url << "\n";
      return static_cast<bool>(out);
    });
  }
  runtime.SetQuit(std::make_unique<engine::LocalQuit>(runtime.prefs.get()));
  const auto errors = runtime.ValidateContent();
  if (!errors.empty()) {
    std::cerr << "sundae: content has " << errors.size() << " error(s); not starting\n";
    return 1;
  }
  sdlDevice.SetToastSink([&runtime](const std::string& text) { runtime.ui->ShowToast(text); });
  // No sound device is no reason to stop: the game plays silently. The sound
  // libraries' own probing lines are dropped; the mixer's reason is the one line.
  std::string audioProblem;
  mixer.SetErrorSink([&audioProblem](const std::string& message) { audioProblem = message; });
  {
    engine::QuietStderr quiet;
    mixer.Open();
  }
  if (!audioProblem.empty()) engine::Log::Info(audioProblem);
  mixer.SetErrorSink([](const std::string& message) { engine::Log::Error(message); });

  engine::RenderSystem render(runtime.engine, engine::Runtime::Meshes(), renderer);
  render.SetViewport(platform.Width(), platform.Height());
  // Videos decode with FFmpeg and their pictures become the renderer's textures.
  runtime.SetVideo(std::make_unique<engine::FfmpegVideo>(
      engine::Runtime::ClipFolders(options.ContentRoots())));
  engine::RendererTextures textures(renderer);
  runtime.engine.Provide<engine::TextureUploader>(textures);
  // Whichever way Run ends, the engine does not keep the uploader past its life.
  struct Withdraw {
    engine::Engine& engine;
    engine::TextureUploader& textures;
    ~Withdraw() { engine.Withdraw<engine::TextureUploader>(textures); }
  } withdraw{runtime.engine, textures};

  game::ScriptPlayer script(runtime, [&sdlDevice](bool on) { sdlDevice.SetNetwork(on); });
  if (!options.script.empty() && !script.Load(options.script)) return 2;

  game::UIManager::PackageName = options.packageName;
  game::UIManager::showFrameRate = options.showFps;
  if (!game::HomeManager::StartInScene(runtime.engine, options.scene)) {
    std::cerr << "sundae: could not start in scene " << options.scene << " (see the error above)\n";
    return 1;
  }
  if (!options.playVideo.empty())
    game::VideoOverlay::Open(runtime.engine, options.playVideo, platform.Width(), platform.Height());

  int status = 0;
  bool toldUnsaved = false;
  for (long frame = 1;; ++frame) {
    if (!platform.PumpEvents(runtime.input)) break;
    if (platform.TakeResized()) render.SetViewport(platform.Width(), platform.Height());
    const float dt = screenshot ? kScreenshotFrameTime
                                : platform.WaitNextFrame(runtime.engine.clock.targetFrameRate);
    if (!options.script.empty() && !script.BeforeFrame()) {
      status = 1;
      if (screenshot) break;  // the picture would not show what was asked for
    }
    runtime.engine.Frame(dt);
    // The log is off in normal use; a player whose progress is not being kept
    // is told once.
    if (!toldUnsaved && !runtime.engine.Get<engine::PrefStore>().SaveError().empty()) {
      sdlDevice.ShowToast("Progress cannot be saved on this device");
      toldUnsaved = true;
    }
    if (screenshot && frame >= options.frames) {
      std::error_code ec;
      if (options.screenshot.has_parent_path())
        std::filesystem::create_directories(options.screenshot.parent_path(), ec);
      if (!renderer.SavePng(options.screenshot.string())) status = 1;  // the renderer said why
      break;
    }
    platform.Window().Swap();
    // Offscreen nothing paces the frames and Mesa would queue them unfinished,
    // growing without bound; finishing each one keeps memory flat.
    if (offscreen) renderer.Finish();
    // The quit control: the saved state is already flushed, the loop ends here.
    if (runtime.quit && runtime.quit->Requested()) break;
  }
  // The scenes go first (their callbacks may still talk to the renderer's
  // services), then the GPU state while the context is current.
  runtime.engine.scenes.UnloadAll();
  runtime.engine.Withdraw<engine::TextureUploader>(textures);
  renderer.Shutdown();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  game::AppOptions options;
  options.contentRoot = SUNDAE_CONTENT_DIR;
  if (auto error = options.Parse(argc, argv)) {
    std::cerr << "sundae: " << *error << "\n" << game::AppOptions::Usage();
    return 2;
  }
  if (options.help) {
    std::cout << game::AppOptions::Usage();
    return 0;
  }
  return Run(options);
}
