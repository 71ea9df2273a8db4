/*
 * Takes the home object from creation to the start of a run. Awake applies the settings on every
 * copy, and the first OnEnable then decides whether this copy becomes `Instance` or is destroyed.
 * PlayButtonClick requests the game scene, starts the music fade and clears `isHomeScene`, which
 * keeps Update from answering the back key until the flag is set again. The static `Instance` and
 * `created` are shared by all copies and change together.
 */
#include "game/screens/HomeManager.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/input/InputState.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "game/PrefKeys.h"

namespace game {

namespace {
constexpr int kHomeScene = 0;
constexpr int kGameScene = 1;
// Screens at most this elongated (4:3, 16:10) scale the home canvas by height.
constexpr float kScaleByHeightRatio = 1.6f;
constexpr float kPlayPulseDelay = 3.f;
constexpr float kMusicFadeTime = 0.5f;
constexpr float kMusicRunVolume = 0.5f;

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

engine::Animator* PlayAnimator(const engine::Ref<engine::GameObject>& playBtn) {
  return playBtn ? playBtn->GetComponent<engine::Animator>() : nullptr;
}
}  // namespace

void HomeManager::Reflect(engine::TypeBuilder<HomeManager>& t) {
  t.FIELD(canvasUI).FIELD(loadingPanel).FIELD(playBtn).FIELD(audioMenuMusic).FIELD(exitPanel)
      .FIELD(isExit).FIELD(isHomeScene);
  t.Instance(&Instance);
  t.Readout("created", engine::FieldKind::Bool, [](const HomeManager&) -> engine::FieldValue { return created; });
  t.METHOD(CheckSound).METHOD(AnimatePlayButton).METHOD(PlayButtonClick).METHOD(DisableHomeUICanvas)
      .METHOD(EnableHomeUICanvas).METHOD(FadeInBgMusic);
}

// The home scene is applied at once because its OnEnable has to set `Instance` before it is read
// here. PlayButtonClick only requests the game scene, so the last line applies that load, as it
// does for a scene requested directly.
bool HomeManager::StartInScene(engine::Engine& engine, int scene) {
  engine.scenes.LoadScene(kHomeScene);
  if (!engine.scenes.ApplyPendingLoad()) return false;
  if (scene == kHomeScene) return true;
  if (HomeManager* home = Instance.Get(); home && scene == kGameScene)
    home->PlayButtonClick();
  else
    engine.scenes.LoadScene(scene);
  return engine.scenes.ApplyPendingLoad();
}

void HomeManager::Awake() {
  engine::Engine& e = GetEngine();
  // Aspect test: exactly 1.6 counts as the less elongated kind.
  const engine::Vec2 screen = e.Get<engine::Device>().ScreenSize();
  // The ratio is height over width: 768 x 1024 gives 1.33 and switches to height, while 1080 x
  // 1920 gives 1.78 and leaves the canvas as it was set up. The width test prevents a division by
  // zero.
  if (screen.x > 0 && screen.y / screen.x <= kScaleByHeightRatio && canvasUI)
    if (auto* canvas = canvasUI->GetComponent<engine::Canvas>()) canvas->matchWidthOrHeight = 1;

  engine::PrefStore& prefs = e.Get<engine::PrefStore>();
  // The marker keeps later launches from overwriting the player's choices. This has to come before
  // CheckSound, which would otherwise read the sound setting before its first value is stored.
  if (prefs.GetInt(PrefKeys::kInitialValue) == 0) {
    prefs.SetInt(PrefKeys::kInitialValue, 1);
    prefs.SetInt(PrefKeys::kVibration, 1);
    prefs.SetInt(PrefKeys::kSound, 1);
    prefs.Flush();
  }
  CheckSound();
}

// First activation. Done at the first OnEnable, so a home scene that is built
// and left at once (a start straight in the game scene) still leaves its
// surviving object behind.
void HomeManager::OnEnable() {
  // Without this guard, switching the surviving object off and on again would find `created` set
  // and destroy it.
  if (firstActivationDone) return;
  firstActivationDone = true;
  if (created) {
    GetEngine().Destroy(&GetGameObject());
    return;
  }
  Instance = this;
  GetEngine().scenes.DontDestroyOnLoad(GetGameObject());
  created = true;
  Invoke(&HomeManager::AnimatePlayButton, kPlayPulseDelay);
}

void HomeManager::OnDestroy() {
  // Copies that destroyed themselves come through here too and must leave the survivor's
  // `Instance` and `created` alone.
  if (Instance.Get() != this) return;
  Instance.Reset();
  created = false;
}

void HomeManager::Update() {
  if (!GetEngine().Get<engine::InputState>().BackPressed() || !isHomeScene) return;
  // `isExit` follows the exit panel, so a second press closes it. It is tested first, so an open
  // panel can be closed even while the loading panel shows.
  if (isExit) {
    isExit = false;
    SetActive(exitPanel, false);
  } else if (!(loadingPanel && loadingPanel->ActiveInHierarchy())) {
    isExit = true;
    SetActive(exitPanel, true);
  }
}

void HomeManager::CheckSound() {
  engine::Engine& e = GetEngine();
  const int sound = e.Get<engine::PrefStore>().GetInt(PrefKeys::kSound);
  if (sound == 1 || sound == 0)
    e.Get<engine::AudioBackend>().SetGlobalVolume(static_cast<float>(sound));
}

void HomeManager::AnimatePlayButton() {
  if (engine::Animator* a = PlayAnimator(playBtn)) a->SetEnabled(true);
}

void HomeManager::PlayButtonClick() {
  GetEngine().scenes.LoadScene(kGameScene);
  isHomeScene = false;
  if (engine::Animator* a = PlayAnimator(playBtn)) a->SetEnabled(false);
  // Reset after the animator is switched off, so the button does not keep a size from the middle
  // of its pulse.
  if (playBtn) playBtn->GetTransform().SetLocalScale({1, 1, 1});
  StartRoutine(FadeOut(audioMenuMusic, kMusicFadeTime));
}

void HomeManager::DisableHomeUICanvas() { SetActive(canvasUI, false); }

void HomeManager::EnableHomeUICanvas() { SetActive(canvasUI, true); }

void HomeManager::FadeInBgMusic() {
  if (engine::AudioSource* music = audioMenuMusic.Get()) music->SetVolume(1);
}

// The reference is taken by value so the routine holds its own copy across frames, and the loop
// tests it again after each wait in case the source has gone. A source already at 0.5 or lower is
// left unchanged.
engine::Routine HomeManager::FadeOut(engine::Ref<engine::AudioSource> audioSource, float FadeTime) {
  if (!audioSource) co_return;
  const float startVolume = audioSource->Volume();
  // The test comes before the step, so the last step may end a little below half.
  while (audioSource && audioSource->Volume() > kMusicRunVolume) {
    engine::AudioSource& source = *audioSource;
    // Steps are based on the starting volume, so the fall is linear and FadeTime is the time a
    // fade to silence would take. From 1 with 0.5 s and frames of 0.02 s, each step is 0.04, and
    // the loop ends after 13 steps at about 0.48.
    source.SetVolume(source.Volume() - startVolume * source.GetEngine().clock.deltaTime / FadeTime);
    co_await engine::NextFrame{};
  }
}

}  // namespace game
