/*
 * Does the launch work in Awake and uses the published instance as the sign that it has been done.
 * The first object runs each step and ends its loading screen; a later copy finds a live instance
 * and goes straight to the last step.
 */
#include "game/services/GameStartup.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/sdk/RewardedAds.h"
#include "game/Settings.h"

namespace game {

using engine::Log;

void GameStartup::Reflect(engine::TypeBuilder<GameStartup>& t) {
  t.FIELD(LoadingCanvas).Optional().FIELD(bgMusic).FIELD(exitPanel);
  t.Instance(&instance);
  t.METHOD(HideLoadingCanvas);
}

bool GameStartup::IsFirstStartup(const engine::GameObject& go) {
  const GameStartup* first = instance.Get();
  // Compares addresses, so it holds for each component on the first object. Until this Awake has
  // run the answer is false.
  return first && &first->GetGameObject() == &go;
}

void GameStartup::Awake() {
  if (instance && instance.Get() != this) {
    // The home scene loaded again: this copy only ends its own loading screen.
    HideLoadingCanvas();
    return;
  }
  engine::Engine& e = GetEngine();
  e.Get<engine::Device>().KeepScreenAwake(true);
  instance = this;
  e.scenes.DontDestroyOnLoad(GetGameObject());
  if (GameSettings::Of(e).switchLogOff) Log::SetGameLogEnabled(false);
  if (auto* ads = e.Find<engine::RewardedAds>()) ads->Initialize({});
  HideLoadingCanvas();
}

void GameStartup::OnDestroy() {
  // A copy that goes away with its scene must not clear the first object's entry.
  if (instance.Get() == this) instance.Reset();
}

void GameStartup::HideLoadingCanvas() {
  Log::Info("HideLoadingCanvas ++++++++++++  ");
  engine::GameObject* canvas = LoadingCanvas.Get();
  // A second call stops here, so it cannot switch the music or the exit panel back on.
  if (!canvas || !canvas->ActiveInHierarchy()) return;
  Log::Info("HideLoadingCanvas ++++++++++++ IN ");
  canvas->SetActive(false);
  Log::Info("Hiding Loading Canvas");
  if (engine::GameObject* music = bgMusic.Get()) music->SetActive(true);
  if (engine::GameObject* panel = exitPanel.Get()) panel->SetActive(true);
}

}  // namespace game
