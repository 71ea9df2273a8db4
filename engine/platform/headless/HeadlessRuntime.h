#pragma once
// The engine with recording backends: no window, no sound, no network, time
// only as the caller steps it. Tests, the scenario driver and the autoplay bot
// run the game this way and read back what it asked of the platform.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/runtime/Runtime.h"

namespace engine {

class HeadlessAudio;
class HeadlessDevice;
class HttpClient;
class LocalQuit;
class RecordingAnalytics;
class ScriptedRewardedAds;

struct HeadlessConfig {
  std::vector<std::filesystem::path> contentRoots{};
  /// Saved state and analytics live here; empty keeps saved state in memory.
  std::filesystem::path dataDir{};
  int screenWidth = 1080;
  int screenHeight = 1920;
  /// Synthesise the game's sound clips; runs that never play sound (the
  /// workload) skip the work.
  bool sounds = true;
  /// The only CAs HTTPS trusts (a test's own CA); empty: the system's store.
  /// Headless HTTPS reaches 127.0.0.1 and nothing else.
  std::filesystem::path caBundle{};
};

class HeadlessRuntime {
 public:
  static constexpr float kFrameTime = 1.f / 60.f;

  explicit HeadlessRuntime(const HeadlessConfig& config);

  /// Runs `count` frames of `frameTime` seconds each (1/60 s unless told).
  void Frames(int count, float frameTime = kFrameTime);

  Runtime& GetRuntime() { return runtime; }
  Engine& GetEngine() { return runtime.engine; }
  InputState& Input() { return runtime.input; }
  HeadlessDevice& Device() { return *device; }
  HeadlessAudio& Audio() { return *audio; }
  RecordingAnalytics& Analytics() { return *analytics; }
  /// The ad network, driven by the caller (`ads load-ok` and the like).
  ScriptedRewardedAds& Ads() { return *ads; }
  HttpClient& Http() { return *runtime.http; }
  /// The quit service; Requested() tells whether the game asked to end.
  LocalQuit& Quit() { return *quit; }

  /// The platform requests recorded since the last call, as JSON
  /// {"device": [...], "audio": [...], "analytics": [...], "ads": [...], "quit": [...]},
  /// and clears them. A quit shows as the plugin's calls: {"class", "method"}.
  nlohmann::json TakeEventsJson();

 private:
  static RuntimeBackends MakeBackends(const HeadlessConfig& config, HeadlessDevice*& device,
                                      HeadlessAudio*& audio, RecordingAnalytics*& analytics);
  HeadlessDevice* device = nullptr;
  HeadlessAudio* audio = nullptr;
  RecordingAnalytics* analytics = nullptr;
  Runtime runtime;
  ScriptedRewardedAds* ads = nullptr;
  LocalQuit* quit = nullptr;
};

}  // namespace engine
