#pragma once
// One running engine with all its modules: input, saved state, physics,
// content, tweens, UI, visual effects, and the device, audio and analytics
// backends given by the caller (recording ones headless, real ones in a
// window). Tests, the driver and the game all start here.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/FrameSystem.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/input/InputState.h"

namespace engine {

class Analytics;
class AudioBackend;
class ClipLibrary;
class ContentLibrary;
class Device;
class EffectsSystem;
class HttpClient;
class MeshLibrary;
class PhysicsWorld;
class PrefStore;
class LocalMessaging;
class LocalSocial;
class QuitService;
class RewardedAds;
class TweenSystem;
class UiSystem;
class VideoBackend;

struct RuntimeConfig {
  /// content/ first, then overlays; later folders replace files of the same name.
  std::vector<std::filesystem::path> contentRoots;
  /// Where the preference file lives; empty keeps saved state in memory only.
  std::filesystem::path dataDir;
  int screenWidth = 1080;
  int screenHeight = 1920;
  /// The only CAs HTTPS trusts; empty: the system's store.
  std::filesystem::path caBundle;
  /// HTTPS reaches the loopback interface only (headless runs).
  bool loopbackOnly = false;
};

struct RuntimeBackends {
  std::unique_ptr<Device> device;
  std::unique_ptr<AudioBackend> audio;
  std::unique_ptr<Analytics> analytics;
};

class Runtime {
 public:
  /// The clips every audio backend plays; one library per process, which the
  /// game fills at start-up, each clip made the first time it is played (or
  /// loaded by a device).
  static ClipLibrary& Clips();
  /// The points of a mesh's contact shape (a reduced hull of the drawn mesh).
  static const std::vector<Vec3>& ContactHull(const std::string& mesh);
  /// Every defined mesh (no GL needed); one library per process, brought up to
  /// date with the definitions on each call. Mesh colliders take their points
  /// from it.
  static const MeshLibrary& Meshes();

  Runtime(const RuntimeConfig& config, RuntimeBackends backends);
  ~Runtime();
  Runtime(const Runtime&) = delete;

  /// Checks every content file; returns the errors ("file: object/path: message").
  std::vector<std::string> ValidateContent();
  /// Loads scene `number` now, as a scene load at the end of a frame would.
  bool LoadScene(int number);
  /// Plugs in the rewarded-ad network (found through Engine::Find<RewardedAds>).
  void SetRewardedAds(std::unique_ptr<RewardedAds> network);
  /// Replaces the video backend (found through Engine::Find<VideoBackend>); the
  /// runtime starts with a NullVideo over ClipFolders().
  void SetVideo(std::unique_ptr<VideoBackend> backend);
  /// Where built-in clips are looked for: video/ of each content folder, the
  /// overlays first, then the clips the build made.
  static std::vector<std::filesystem::path> ClipFolders(
      const std::vector<std::filesystem::path>& contentRoots);
  /// Replaces the HTTP client (a replay's recording and its check refuse every
  /// request, whose answers no replay could reproduce).
  void SetHttp(std::unique_ptr<HttpClient> client);
  /// Plugs in the way the app ends (found through Engine::Find<QuitService>).
  void SetQuit(std::unique_ptr<QuitService> service);

  Engine engine;
  InputState input;
  std::unique_ptr<PrefStore> prefs;
  std::unique_ptr<ContentLibrary> content;
  std::unique_ptr<Device> device;
  std::unique_ptr<AudioBackend> audio;
  std::unique_ptr<Analytics> analytics;

 private:
  /// One step of the frame's first phase, run in the slot it was given.
  struct FirstPhaseStep : FrameSystem {
    explicit FirstPhaseStep(std::function<void()> run) : run(std::move(run)) {}
    void ApplyInput() override { run(); }
    std::function<void()> run;
  };
  /// Applies queued input as the frame's first step.
  FirstPhaseStep inputPhase{[this] { input.ApplyEvents(); }};

 public:
  /// Work that SDK threads hand to the main loop.
  MainThreadQueue notifications;
  std::unique_ptr<RewardedAds> ads;
  std::unique_ptr<VideoBackend> video;
  std::unique_ptr<QuitService> quit;
  /// HTTPS for downloads, polled in the frame's first phase.
  std::unique_ptr<HttpClient> http;
  // Messaging and social reach no service in any build (see LocalServices.h).
  std::unique_ptr<LocalMessaging> messaging;
  std::unique_ptr<LocalSocial> social;

 private:
  /// Hands the notifications other threads queued to the game, right after input.
  FirstPhaseStep notificationPhase{[this] { notifications.Drain(); }};

 public:
  std::unique_ptr<UiSystem> ui;
  std::unique_ptr<PhysicsWorld> physics;
  std::unique_ptr<TweenSystem> tweens;
  std::unique_ptr<EffectsSystem> effects;

 private:
  /// Marks the services the game reaches with Engine::Get (see Engine::Require).
  void RequireGameServices();

  /// The collider layer matrix, content-relative (see LayerMatrix).
  static constexpr const char* kLayersFile = "physics.json";
  std::vector<std::string> layerErrors;  // from reading it, reported by ValidateContent
};

/// Registers the component types of every engine module.
void RegisterEngineTypes();

}  // namespace engine
