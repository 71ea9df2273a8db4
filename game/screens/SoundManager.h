/*
 * Plays effects by clip name through one audio source and keeps the sound and vibration switches
 * in step with the stored settings. Awake applies the settings; Start then publishes Instance and
 * finds the source, so effects requested earlier stay silent. The audience sound is separate and
 * is looked up by tag when it is muted or unmuted.
 */
#pragma once
// The game's sound effects, each a one-shot on the effects source, and the two
// player settings, sound (through the global volume) and vibration.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace game {

class SoundManager : public engine::Component {
  ENGINE_COMPONENT(SoundManager)
 public:
  static inline engine::Ref<SoundManager> Instance;

  engine::Ref<engine::AudioSource> thisAudio;
  engine::Ref<engine::AudioSource> bg_Audio;
  engine::Ref<engine::GameObject> soundOn;
  engine::Ref<engine::GameObject> vibrationOn;
  std::string stack_sfx, cream_drop, toppings_drop, sprinkles, obstacle_hit, lid_cap, buttonClick,
      popup, levelClear, moneyClaim, fireworkSingle, fireworkMultiple, highScore, achievement;

  void Awake() override { CheckSoundAndVibration(); }
  void Start() override;
  void OnDestroy() override {
    // Clears the pointer only if it is still this object's, so a newer manager's Instance
    // survives.
    if (Instance.Get() == this) Instance.Reset();
  }

  void CheckSoundAndVibration();
  // Any stored value except 0 counts as on, so the press turns it off. The new value is flushed at
  // once.
  void ToggleSound();
  void ToggleVibration();

  void PlayButtonClick() { Play(buttonClick); }
  void PlayStackSfx() { Play(stack_sfx); }
  void PlayIcecreamDrop() { Play(cream_drop); }
  void PlayToppingsDrop() { Play(toppings_drop); }
  void PlaySprinklesDrop() { Play(sprinkles); }
  void PlayObstacleHit() { Play(obstacle_hit); }
  void PlayLidCap() { Play(lid_cap); }
  void PlayPopup() { Play(popup); }
  void PlayMoneyClaim() { Play(moneyClaim); }
  void PlayFireworkMultiple() { Play(fireworkMultiple); }
  void PlayHighScore() { Play(highScore); }
  void PlayFireworkSingle() { Play(fireworkSingle); }
  void PlayLevelClear() { Play(levelClear); }
  void PlayAchievement() { Play(achievement); }
  void PlayBgAudio() { MuteAudience(false); }
  // Mutes the audience source; it does not pause playback.
  void PauseBgAudio() { MuteAudience(true); }

  static void Reflect(engine::TypeBuilder<SoundManager>& t);

 private:
  void Play(const std::string& clip);
  void MuteAudience(bool mute);
};

}  // namespace game
