#include "app/sundae/App.h"

#include <SDL.h>

#include "app/edge/Launch.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "app/replay/ReplayRecorder.h"
#include "app/sundae/ScriptPlayer.h"
#include "app/sundae/VideoOverlay.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/core/AtomicFile.h"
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
#include "engine/sdk/ScriptedRewardedAds.h"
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
  dataDir = device->DataDir();
  auto analytics = std::make_unique<engine::LocalAnalytics>(dataDir);

  runtime = std::make_unique<engine::Runtime>(
      engine::RuntimeConfig{options.ContentRoots(), dataDir, platform.Width(), platform.Height(),
                              options.caBundle},
      engine::RuntimeBackends{std::move(device), std::move(audio), std::move(analytics)});
  launch->Prepare(*runtime);
  engine::LocalAdSettings ads = options.ads;
  if (options.seed) ads.seed = *options.seed;
  const bool recording = !options.record.empty();
  // A recording cannot know when the local network's thread would have
  // answered: its ads do only what a script's `ads` lines say.
  if (recording)
    runtime->SetRewardedAds(std::make_unique<engine::ScriptedRewardedAds>(runtime->notifications));
  else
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
  if (recording) {
    RefuseHttp(*runtime);
    ReplaySettings start;
    start.content = ContentIdentity(options.ContentRoots());
    start.scene = options.scene;
    start.screenWidth = platform.Width();
    start.screenHeight = platform.Height();
    start.seed = options.seed;
    start.network = options.network;
    start.showFps = options.showFps;
    fatalReplayFile = (dataDir / "fatal-replay.sim").string();
    recorder = std::make_unique<ReplayRecorder>(*runtime, start, pacing == Pacing::App ? "sundae" : "sundae in a browser");
    script->SetOnAct([this](const std::string& line) { recorder->Act(line); });
    engine::Log::Info("sundae: recording a replay; HTTP requests are refused and ads do only what a script says");
  }
  if (!launch->FirstScene(runtime->engine, options.scene)) return 1;
  if (recorder) recorder->Start();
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
  if (recorder) recorder->BeforeFrame(dt);
  runtime->engine.Frame(dt);
  if (recorder) recorder->AfterFrame();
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
  // A recorded script session is whole once its script is.
  if (recorder && !options.script.empty() && script->Finished()) return false;
  // The quit control: the saved state is already flushed, the loop ends here.
  return !(runtime->quit && runtime->quit->Requested());
}

namespace {
// The replay replaces its file whole: a failed write leaves what was there.
bool WriteText(const std::filesystem::path& file, const std::string& text, std::string& error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return engine::AtomicFile::Replace(file, text, error);
}
}  // namespace

std::string App::StopRecording() {
  if (!recorder) return {};
  const std::string& text = recorder->Finish();
  std::string result = options.record.string();
  std::string error;
  if (!WriteText(options.record, text, error)) {
    result = "replay not written: " + options.record.string() + ": " + error;
    status = 1;
  }
  recorder.reset();
  return result;
}

std::string App::SaveReplayAfterFatal(const std::string& what) {
  if (!recorder) return {};
  std::string error;
  const bool written = WriteText(fatalReplayFile, recorder->Partial("fatal error: " + what), error);
  if (!written) std::cerr << "sundae: the replay so far is not written: " << fatalReplayFile << ": " << error << "\n";
  recorder.reset();
  return written ? fatalReplayFile : std::string();
}

const std::string* App::ReplaySoFar() const { return recorder ? &recorder->Text() : nullptr; }

void App::ResizeWindow(int width, int height) {
  if (platform.Window().Handle() && width > 0 && height > 0)
    SDL_SetWindowSize(platform.Window().Handle(), width, height);
}

int App::Close() {
  if (closed || !runtime) return status;
  closed = true;
  if (recorder) {
    const std::string where = StopRecording();
    const bool written = where.rfind("replay not written", 0) != 0;
    std::cerr << "sundae: " << (written ? "replay written to " : "") << where << "\n";
  }
  // The scenes go first (their callbacks may still talk to the renderer's
  // services), then the GPU state while the context is current.
  runtime->engine.scenes.UnloadAll();
  if (textures) runtime->engine.Withdraw<engine::TextureUploader>(*textures);
  renderer.Shutdown();
  return status;
}

}  // namespace app
