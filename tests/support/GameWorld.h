#pragma once
// A headless game for tests: the real content plus a throwaway overlay folder
// holding the test's own levels, the game scene loaded, frames stepped at
// 1/60 s, and small helpers to press, drag and read the managers.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/render/components/TextMesh.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/prefs/PrefStore.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"
#include "game/level/GameplayManager.h"
#include "game/level/LevelManager.h"
#include "game/level/ShopManager.h"
#include "game/run/CameraFollowPlayer.h"
#include "game/run/StackController.h"
#include "game/screens/UIManager.h"
#include "game/Settings.h"
#include "tests/support/TempDir.h"

namespace testing_support {

/// A level written in a few lines: pieces by template name and position.
class LevelBuilder {
 public:
  explicit LevelBuilder(std::string tag = "platform_pink") : tag(std::move(tag)) {}
  LevelBuilder& Piece(const std::string& name, float x, float z) {
    pieces.push_back({{"template", name}, {"position", {x, 0, z}}});
    return *this;
  }
  LevelBuilder& Cone(float x, float z) { return Piece("ConeLoose", x, z); }
  /// Cones in a row along z, `spacing` apart.
  LevelBuilder& Cones(int n, float x, float z, float spacing = 1.f) {
    for (int i = 0; i < n; ++i) Cone(x, z + spacing * static_cast<float>(i));
    return *this;
  }
  LevelBuilder& Rainbow(float z) {
    rainbow = z;
    return *this;
  }
  nlohmann::json Json(const std::string& name) const {
    nlohmann::json kids = nlohmann::json::array();
    kids.push_back({{"template", "Platform"}, {"tag", tag}, {"position", {0, -0.25, rainbow / 2}},
                    {"scale", {4.4, 0.5, rainbow + 20}}});
    for (auto& p : pieces) kids.push_back(p);
    kids.push_back({{"template", "RainbowPlatform"}, {"position", {0, -0.2, rainbow}}});
    return {{"name", name}, {"children", kids}};
  }

 private:
  std::string tag;
  float rainbow = 60;
  std::vector<nlohmann::json> pieces;
};

class GameWorld {
 public:
  GameWorld() {
    game::RegisterGameTypes();
    game::RegisterGameAssets();
    // The log switch is process-wide: a home scene built by one test must not
    // silence the next. Start-up tests turn it on for themselves.
    settings.switchLogOff = false;
  }
  ~GameWorld() { sim.reset(); }

  /// Writes a content file into the overlay ("levels/Level1.json").
  void Write(const std::string& relative, const nlohmann::json& node) {
    std::filesystem::path p = overlay / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << node.dump(1);
  }
  void Level(int n, const LevelBuilder& level) { Write("levels/Level" + std::to_string(n) + ".json", level.Json("Level" + std::to_string(n))); }

  /// Builds the runtime; `dataDir` empty keeps saved state in memory.
  engine::HeadlessRuntime& Boot(const std::filesystem::path& dataDir = {}, bool loadScene = true) {
    engine::HeadlessConfig config;
    config.contentRoots = {SUNDAE_SOURCE_DIR "/content", overlay.Path()};
    config.dataDir = dataDir;
    sim = std::make_unique<engine::HeadlessRuntime>(config);
    sim->GetEngine().Provide<game::GameSettings>(settings);
    sim->GetEngine().random.Seed(7);
    if (loadScene) sim->GetRuntime().LoadScene(1);
    return *sim;
  }
  /// A fresh install: the home screen's first-run settings, then the game scene.
  engine::HeadlessRuntime& BootFresh(const std::filesystem::path& dataDir = {}) {
    Boot(dataDir, false);
    Prefs().SetInt("initial value", 1);
    Prefs().SetInt("sound", 1);
    Prefs().SetInt("vibration", 1);
    sim->GetRuntime().LoadScene(1);
    return *sim;
  }

  /// A fresh install playing `level` as Level1, built and with its stage placed.
  engine::HeadlessRuntime& BootLevel(const LevelBuilder& level) {
    Level(1, level);
    BootFresh();
    Frames(80);
    return *sim;
  }

  void Frames(int n) { sim->Frames(n); }
  void Seconds(float s) { sim->Frames(static_cast<int>(std::lround(s * 60))); }

  // Input in screen pixels, origin bottom-left (1080 × 1920).
  void Press(float x = 540, float y = 600) { sim->Input().PointerDown(x, y); }
  void Move(float x, float y = 600) { sim->Input().PointerMove(x, y); }
  void Release() { sim->Input().PointerUp(); }
  /// Presses to start the run and keeps holding.
  void StartRun() {
    Press();
    Frames(1);
  }
  /// Runs frames until the run has stopped (or `maxSeconds` pass).
  void RunToEnd(float maxSeconds = 60) {
    for (int i = 0; i < maxSeconds * 60 && Stack().moveGlass; ++i) Frames(1);
  }

  engine::Engine& Engine() { return sim->GetEngine(); }
  engine::PrefStore& Prefs() { return sim->GetEngine().Get<engine::PrefStore>(); }
  game::StackController& Stack() { return *game::StackController::Instance.Get(); }
  game::LevelManager& Levels() { return *game::LevelManager::Instance.Get(); }
  game::UIManager& Ui() { return *game::UIManager::Instance.Get(); }
  game::GameplayManager& Boosters() { return *game::GameplayManager::Instance.Get(); }
  game::ShopManager& Shop() { return *game::ShopManager::Instance.Get(); }
  /// The toasts shown since the last call (other device requests are dropped).
  std::vector<std::string> Toasts() {
    std::vector<std::string> out;
    for (const engine::DeviceEvent& e : sim->Device().TakeEvents())
      if (e.kind == "toast") out.push_back(e.text);
    return out;
  }
  /// Clicks a UI button by path as the player would; false if it is not usable.
  bool Click(const std::string& path);
  /// Whether the object at `path` is active in the hierarchy.
  bool Shown(const std::string& path) {
    engine::GameObject* go = Find(path);
    return go && go->ActiveInHierarchy();
  }
  game::CameraFollowPlayer& Camera() { return *game::CameraFollowPlayer::Instance.Get(); }
  engine::GameObject* Find(const std::string& path) { return Engine().scenes.FindByPath(path); }
  float HolderZ() { return Stack().GetTransform().Position().z; }
  float HolderX() { return Stack().GetTransform().Position().x; }

  /// What the game reads of its configuration, provided at Boot; a test may
  /// change it before.
  game::GameSettings settings;
  std::unique_ptr<engine::HeadlessRuntime> sim;
  TempDir overlay{"sundae-test-"};
};

inline bool GameWorld::Click(const std::string& path) {
  engine::GameObject* go = Find(path);
  auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

}  // namespace testing_support
