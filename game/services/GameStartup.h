#pragma once
// What the app does at launch, on the start-up object of the home scene: the
// screen never sleeps, the game's diagnostic log is switched off, the ad
// network is initialised, and the loading canvas gives way to the menu music
// and the exit panel. The first start-up object becomes `instance` and
// survives every scene load; a copy brought by a later home-scene load only
// ends its own loading screen.
//
// The other start-up components (AdsStartup, AnalyticsInitialize,
// SocialAnalytics) sit on the same object, after this one, and act only on
// the first start-up object, so a later home-scene load initialises nothing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class GameStartup : public engine::Component {
  ENGINE_COMPONENT(GameStartup)
 public:
  static inline engine::Ref<GameStartup> instance;

  engine::Ref<engine::GameObject> LoadingCanvas;
  engine::Ref<engine::GameObject> bgMusic;
  engine::Ref<engine::GameObject> exitPanel;

  void Awake() override;
  void OnDestroy() override;

  /// Ends the loading screen: hides the loading canvas and brings in the menu
  /// music and the exit panel. Acts only while the loading canvas is shown.
  void HideLoadingCanvas();

  /// Whether `go` carries the first start-up object (the one that survives).
  static bool IsFirstStartup(const engine::GameObject& go);

  static void Reflect(engine::TypeBuilder<GameStartup>& t);
};

}  // namespace game
