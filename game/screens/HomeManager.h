#pragma once
// The home screen: the Play button with its pulse and an exit panel on the home
// canvas, and the menu music behind them; while the loading panel shows (the
// start-up object's loading canvas) the back key opens nothing. The first home
// object becomes `Instance` and survives every later scene load; it is hidden
// while a run is played and shown again when the player leaves the run. Each
// later load of the home scene brings a copy, which applies the aspect test and
// the sound setting at creation like the first, then destroys itself.
//
// At creation the home object also writes the first-run settings (sound and
// vibration on) and applies the stored sound setting to the global volume.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
class Engine;
class GameObject;
}  // namespace engine

namespace game {

class HomeManager : public engine::Component {
  ENGINE_COMPONENT(HomeManager)
 public:
  static inline engine::Ref<HomeManager> Instance;
  /// Set once the first home object has claimed `Instance`; cleared again only
  /// if that object goes (the engine shutting down), so a new engine starts fresh.
  static inline bool created = false;

  engine::Ref<engine::GameObject> canvasUI;
  engine::Ref<engine::GameObject> loadingPanel;
  engine::Ref<engine::GameObject> playBtn;
  engine::Ref<engine::AudioSource> audioMenuMusic;
  engine::Ref<engine::GameObject> exitPanel;
  bool isExit = false;
  bool isHomeScene = true;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  /// Applies "sound" to the global volume: 1 on, 0 off, any other value leaves it.
  void CheckSound();
  /// Starts the Play button's pulse (its animator).
  void AnimatePlayButton();
  /// Loads the game scene and lowers the menu music to half volume.
  void PlayButtonClick();
  void DisableHomeUICanvas();
  void EnableHomeUICanvas();
  /// The menu music back to full volume at once (no fade).
  void FadeInBgMusic();
  /// Lowers a source's volume to about half: while it is above 0.5, each frame
  /// takes startVolume × deltaTime ÷ FadeTime off (so it may end just below).
  /// Neither stops the source nor restores it; the caller starts the routine.
  static engine::Routine FadeOut(engine::Ref<engine::AudioSource> audioSource, float FadeTime);

  /// Starts the game in scene `scene`: builds the home scene and, for the game
  /// scene, presses Play at once, so a start straight in the game has the home
  /// screen's surviving object (music, first-run settings) as a Play press
  /// would leave it. False, with the loader's error logged, when a scene fails.
  static bool StartInScene(engine::Engine& engine, int scene);

  static void Reflect(engine::TypeBuilder<HomeManager>& t);

 private:
  bool firstActivationDone = false;
};

}  // namespace game
