#pragma once
// The game started as the player starts it: the home scene first, optionally on
// a screen of another shape, with saved state given before launch.

#include <map>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/InputState.h"
#include "engine/ui/Button.h"
#include "game/screens/HomeManager.h"
#include "tests/support/GameWorld.h"

namespace testing_support {

class HomeWorld : public GameWorld {
 public:
  /// Boots with `prefs` already stored, on a `width` × `height` screen, and
  /// builds the home scene (no frame run yet). False when it did not load.
  bool Launch(const std::map<std::string, int>& prefs = {}, int width = 1080, int height = 1920) {
    Boot({}, false);
    sim->Device().SetScreenSize(width, height);
    for (const auto& [key, value] : prefs) Prefs().SetInt(key, value);
    return game::HomeManager::StartInScene(Engine(), 0);
  }

  game::HomeManager& Home() { return *game::HomeManager::Instance.Get(); }
  engine::AudioSource& Music() { return *Home().audioMenuMusic.Get(); }
  float GlobalVolume() { return Engine().Get<engine::AudioBackend>().GlobalVolume(); }
  void Back() { sim->Input().Back(); }
  void Click(const std::string& path) {
    engine::GameObject* go = Find(path);
    ASSERT_NE(go, nullptr) << path;
    go->GetComponent<engine::Button>()->Click();
  }
  bool Showing(const std::string& path) {
    engine::GameObject* go = Find(path);
    return go && go->ActiveInHierarchy();
  }
  /// Presses Play and runs the frame that loads the game scene.
  void Play() {
    Click("/Home/HomeCanvas/PlayButton");
    Frames(1);
  }
};

}  // namespace testing_support
