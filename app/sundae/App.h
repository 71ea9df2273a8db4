#pragma once
// The game in a window, as an object: Open sets up the window, the sound
// device, the backends and the first scene; Step runs one frame; Close takes
// it all down. The desktop loop calls Step until it says stop; the browser
// calls it from its own frame callback (it may not block), so both run the
// frame in the one order written here.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/sundae/AppOptions.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"

namespace engine {
class RenderSystem;
class RendererTextures;
class Runtime;
class SdlDevice;
}  // namespace engine

namespace app {

class Launch;
class ReplayRecorder;
class ScriptPlayer;

class App {
 public:
  /// Who waits for the next frame: the app itself (desktop, at the target
  /// frame rate) or the caller (the browser's animation frames).
  enum class Pacing { App, Caller };

  explicit App(AppOptions options, Pacing pacing = Pacing::App);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// Everything up to the first scene. Returns the exit status to stop with
  /// (1 the game cannot start, 2 a bad script), or nothing when it runs.
  std::optional<int> Open();
  /// One frame: events, the script's input, Engine::Frame, the unsaved-progress
  /// toast, the screenshot, the swap. False once the loop is to end.
  bool Step();
  /// Takes the scenes and the GPU state down; returns the exit status.
  int Close();

  /// Called by Open once the runtime exists, before the first scene (whose
  /// start may already flush the saved state).
  void SetBeforeFirstScene(std::function<void(engine::Runtime&)> hook) { beforeFirstScene = std::move(hook); }

  /// Ends a --record session's recording: writes its file and returns where,
  /// or an error text ("replay not written: ..."); empty when not recording.
  std::string StopRecording();
  /// After a fatal error: the replay so far goes into the data folder, next to
  /// the saved state; returns that file, or empty when not recording or the
  /// file cannot be written.
  std::string SaveReplayAfterFatal(const std::string& what);
  /// For a fatal signal's handler, which may not allocate: the replay so far
  /// (null when not recording) and the file SaveReplayAfterFatal would write.
  const std::string* ReplaySoFar() const;
  const char* FatalReplayFile() const { return fatalReplayFile.c_str(); }

  /// The running game (valid after a successful Open).
  engine::Runtime& Runtime() { return *runtime; }
  /// Asks for a drawable of `width` x `height` pixels (a page whose canvas was
  /// re-laid); the game takes the new size with the next frame's events.
  void ResizeWindow(int width, int height);

 private:
  AppOptions options;
  Pacing pacing;
  engine::SdlPlatform platform;
  engine::Renderer renderer;
  std::unique_ptr<Launch> launch;  // holds the settings the game reads
  std::unique_ptr<engine::Runtime> runtime;
  engine::SdlDevice* sdlDevice = nullptr;
  std::unique_ptr<engine::RenderSystem> render;
  std::unique_ptr<engine::RendererTextures> textures;
  std::unique_ptr<ScriptPlayer> script;
  std::unique_ptr<ReplayRecorder> recorder;
  std::filesystem::path dataDir;
  std::string fatalReplayFile;
  std::function<void(engine::Runtime&)> beforeFirstScene;
  bool screenshot = false;
  bool offscreen = false;
  bool toldUnsaved = false;
  bool closed = false;
  long frame = 0;
  int status = 0;
};

}  // namespace app
