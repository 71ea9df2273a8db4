/*
 * Plays one-shot clips through the audio source on its own object and carries two saved settings,
 * sound and vibration, to the global volume and the marks that show them. The preference store
 * holds those settings: checking and toggling both read it afresh and keep no copy here. Start
 * publishes the instance and looks up the source, so it has to run before callers can reach this
 * object through the instance.
 */
#include "game/screens/SoundManager.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/PrefKeys.h"
#include "game/Tags.h"

namespace game {

void SoundManager::Reflect(engine::TypeBuilder<SoundManager>& t) {
  t.FIELD(thisAudio).FIELD(bg_Audio).FIELD(soundOn).FIELD(vibrationOn).FIELD(stack_sfx).FIELD(cream_drop)
      .FIELD(toppings_drop).FIELD(sprinkles).FIELD(obstacle_hit).FIELD(lid_cap).FIELD(buttonClick)
      .FIELD(popup).FIELD(levelClear).FIELD(moneyClaim).FIELD(fireworkSingle).FIELD(fireworkMultiple)
      .FIELD(highScore).FIELD(achievement);
  t.Instance(&Instance);
  t.METHOD(CheckSoundAndVibration).METHOD(ToggleSound).METHOD(ToggleVibration).METHOD(PlayButtonClick)
      .METHOD(PlayStackSfx).METHOD(PlayIcecreamDrop).METHOD(PlayToppingsDrop).METHOD(PlaySprinklesDrop)
      .METHOD(PlayObstacleHit).METHOD(PlayLidCap).METHOD(PlayPopup).METHOD(PlayMoneyClaim)
      .METHOD(PlayFireworkMultiple).METHOD(PlayHighScore).METHOD(PlayFireworkSingle)
      .METHOD(PlayLevelClear).METHOD(PlayAchievement).METHOD(PlayBgAudio).METHOD(PauseBgAudio);
}

void SoundManager::Start() {
  // Set without a check, so the manager started last is the one callers reach.
  Instance = this;
  // Replaces whatever the scene bound to this field.
  thisAudio = GetGameObject().GetComponent<engine::AudioSource>();
}

void SoundManager::Play(const std::string& clip) {
  // Without a source the clip is skipped, so callers need no check of their own.
  if (engine::AudioSource* source = thisAudio.Get()) source->PlayOneShot(clip);
}

// Only 0 and 1 are settings. Any other stored value (a damaged save) leaves the
// volume and both marks as they are, and the toggles below leave it in place: the
// sound toggle then only saves, the vibration toggle only clicks.
void SoundManager::CheckSoundAndVibration() {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  const int sound = prefs.GetInt(PrefKeys::kSound);
  if (sound == 1 || sound == 0) {
    // The setting serves as the volume itself: 1 is full, 0 silences every source at once.
    GetEngine().Get<engine::AudioBackend>().SetGlobalVolume(static_cast<float>(sound));
    if (soundOn) soundOn->SetActive(sound == 1);
  } else {
    engine::Log::Warning("sound setting holds ", sound, "; nothing applied");
  }
  const int vibration = prefs.GetInt(PrefKeys::kVibration);
  if (vibration == 1 || vibration == 0) {
    if (vibrationOn) vibrationOn->SetActive(vibration == 1);
  } else {
    engine::Log::Warning("vibration setting holds ", vibration, "; nothing applied");
  }
}

void SoundManager::ToggleSound() {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  engine::AudioBackend& audio = GetEngine().Get<engine::AudioBackend>();
  const int sound = prefs.GetInt(PrefKeys::kSound);
  if (sound == 0) {
    prefs.SetInt(PrefKeys::kSound, 1);
    audio.SetGlobalVolume(1);
    if (soundOn) soundOn->SetActive(true);
    PlayButtonClick();  // after the volume is back, so it is heard
  } else if (sound == 1) {
    // No click on this branch, since at volume 0 it would be silent.
    prefs.SetInt(PrefKeys::kSound, 0);
    audio.SetGlobalVolume(0);
    if (soundOn) soundOn->SetActive(false);
  }
  prefs.Flush();
}

// Not saved here: the value reaches the file with the store's next save.
void SoundManager::ToggleVibration() {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  const int vibration = prefs.GetInt(PrefKeys::kVibration);
  if (vibration == 0 || vibration == 1) {
    // 1 - value swaps the two settings: 0 becomes 1 and 1 becomes 0. The mark must show the new
    // value, so the next line tests the old one: an old 0 means vibration is now on.
    prefs.SetInt(PrefKeys::kVibration, 1 - vibration);
    if (vibrationOn) vibrationOn->SetActive(vibration == 0);
  }
  PlayButtonClick();
}

void SoundManager::MuteAudience(bool mute) {
  engine::GameObject* group = GetEngine().scenes.FindWithTag(Tags::kAudienceGroup);
  // Looked up again on each call, so the field follows the audience group of the current scene.
  // With no group it becomes empty and nothing is muted.
  bg_Audio = group ? group->GetComponent<engine::AudioSource>() : nullptr;
  if (engine::AudioSource* source = bg_Audio.Get()) source->SetMute(mute);
}

}  // namespace game
