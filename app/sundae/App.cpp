#include "app/sundae/App.h"

#include <SDL.h>

#include "app/edge/Launch.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "app/sundae/ScriptPlayer.h"
#include "app/sundae/VideoOverlay.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/core/Log.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/platform/sdl/QuietStderr.h"
#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RendererTextures.h"
#include "engine/sdk/LocalAnalytics.h"
#include "engine/sdk/LocalRewardedAds.h"
#include "engine/sdk/QuitService.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/TextureUploader.h"
#include "engine/video/WindowVideo.h"
#include "game/assets/Icons.h"

namespace app {

namespace {
constexpr float kScreenshotFrameTime = 1.f / 60.f;
}

App::App(AppOptions options, Pacing pacing) : options(std::move(options)), pacing(pacing) {}

App::~App() { Close(); }

std::optional<int> App::Open() {
  launch = std::make_unique<Launch>("sundae", options);
  launch->settings.showFrameRate = options.showFps;
  // The icons are pictures drawn in code; only a window shows them.
  game::RegisterGameIcons();

  engine::SdlWindowOptions windowOptions;
  windowOptions.width = options.screenWidth;
  windowOptions.height = options.screenHeight;
  // A screenshot run steps fixed frames as fast as it can.
  screenshot = !options.screenshot.empty();
  windowOptions.vsync = !screenshot;
  // In a page the canvas keeps the size it opened with; the page scales it.
  windowOptions.resizable = pacing == Pacing::App;
  if (!platform.Open(windowOptions)) return 1;

  if (!renderer.Init(engine::Runtime::Meshes())) return 1;
  offscreen = engine::SdlWindow::Offscreen();

  auto device = std::make_unique<engine::SdlDevice>(
      engine::SdlDeviceOptions{options.packageName, options.dataDir, options.network});
  device->SetWindow(platform.Window().Handle());
  sdlDevice = device.get();
  auto audio = std::make_unique<engine::SdlMixerAudio>(engine::Runtime::Clips());
  engine::SdlMixerAudio& mixer = *audio;
  const std::filesystem::path dataDir = device->DataDir();
  auto analytics = std::make_unique<engine::LocalAnalytics>(dataDir);

  runtime = std::make_unique<engine::Runtime>(
      engine::RuntimeConfig{options.ContentRoots(), dataDir, platform.Width(), platform.Height(),
                              options.caBundle},
      engine::RuntimeBackends{std::move(device), std::move(audio), std::move(analytics)});
  launch->Prepare(*runtime);
  engine::LocalAdSettings ads = options.ads;
  if (options.seed) ads.seed = *options.seed;
  runtime->SetRewardedAds(std::make_unique<engine::LocalRewardedAds>(runtime->engine, runtime->notifications, ads));
  if (!options.recordUrls.empty()) {
    // Demos and tests see where a button leads without a browser or store opening.
    sdlDevice->SetOpener([file = options.recordUrls](const std::string& url) {
      std::ofstream out(file, std::ios::app);
      out << url << "\n";
      return static_cast<bool>(out);
    });
  }
  runtime->SetQuit(std::make_unique<engine::LocalQuit>(runtime->prefs.get()));
  if (!launch->ContentIsValid(*runtime)) return 1;
  engine::Runtime& rt = *runtime;
  sdlDevice->SetToastSink([&rt](const std::string& text) { rt.ui->ShowToast(text); });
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

  render = std::make_unique<engine::RenderSystem>(runtime->engine, engine::Runtime::Meshes(), renderer);
  render->SetViewport(platform.Width(), platform.Height());
  // Videos decode with FFmpeg (in the browser: its video element) and their
  // pictures become the renderer's textures.
  runtime->SetVideo(engine::MakeWindowVideo(engine::Runtime::ClipFolders(options.ContentRoots())));
  textures = std::make_unique<engine::RendererTextures>(renderer);
  runtime->engine.Provide<engine::TextureUploader>(*textures);

  engine::SdlDevice* dev = sdlDevice;
  script = std::make_unique<ScriptPlayer>(*runtime, [dev](bool on) { dev->SetNetwork(on); });
  if (!options.script.empty() && !script->Load(options.script)) return 2;

  if (beforeFirstScene) beforeFirstScene(*runtime);
  if (!launch->FirstScene(runtime->engine, options.scene)) return 1;
  if (!options.playVideo.empty())
    VideoOverlay::Open(runtime->engine, options.playVideo, platform.Width(), platform.Height());
  return std::nullopt;
}

bool App::Step() {
  ++frame;
  if (!platform.PumpEvents(runtime->input, runtime->engine.app)) return false;
  if (platform.TakeResized()) render->SetViewport(platform.Width(), platform.Height());
  const int pace = pacing == Pacing::App ? runtime->engine.clock.targetFrameRate : 0;
  const float dt = screenshot ? kScreenshotFrameTime : platform.WaitNextFrame(pace);
  if (!options.script.empty() && !script->BeforeFrame()) {
    status = 1;
    if (screenshot) return false;  // the picture would not show what was asked for
  }
  runtime->engine.Frame(dt);
  // The log is off in normal use; a player whose progress is not being kept
  // is told once.
  if (!toldUnsaved && !runtime->engine.Get<engine::PrefStore>().SaveError().empty()) {
    sdlDevice->ShowToast("Progress cannot be saved on this device");
    toldUnsaved = true;
  }
  if (screenshot && frame >= options.frames) {
    std::error_code ec;
    if (options.screenshot.has_parent_path()) std::filesystem::create_directories(options.screenshot.parent_path(), ec);
    if (!renderer.SavePng(options.screenshot.string())) status = 1;  // the renderer said why
    return false;
  }
  platform.Window().Swap();
  // Offscreen nothing paces the frames and Mesa would queue them unfinished,
  // growing without bound; finishing each one keeps memory flat.
  if (offscreen) renderer.Finish();
  // The quit control: the saved state is already flushed, the loop ends here.
  return !(runtime->quit && runtime->quit->Requested());
}

void App::ResizeWindow(int width, int height) {
  if (platform.Window().Handle() && width > 0 && height > 0)
    SDL_SetWindowSize(platform.Window().Handle(), width, height);
}

int App::Close() {
  if (closed || !runtime) return status;
  closed = true;
  // The scenes go first (their callbacks may still talk to the renderer's
  // services), then the GPU state while the context is current.
  runtime->engine.scenes.UnloadAll();
  if (textures) runtime->engine.Withdraw<engine::TextureUploader>(*textures);
  renderer.Shutdown();
  return status;
}

}  // namespace app
