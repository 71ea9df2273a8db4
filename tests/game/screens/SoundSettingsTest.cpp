// The sound and vibration switches on the settings panel: what they store, when
// they flush, the click each plays (and whether it is heard), odd stored
// values, and the audience sound's own mute.

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/ui/Button.h"
#include "game/screens/SoundManager.h"
#include "tests/support/GameWorld.h"

using engine::AudioEvent;
using game::SoundManager;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

// Drives the sound and vibration switches through real button clicks in a headless game and checks
// the result in four places: the preference store, the global volume, the on marks and the audio
// event log. Boot stores the two settings before it loads the scene, because SoundManager takes
// them up at creation, then opens the panel and clears the unsaved state and logged sounds. Press
// and ClickGains then work as a pair, with each read emptying the log, so a test sees only the
// clicks since its last read. The table test builds a separate world for each case and leaves the
// fixture's own unbooted.
class SoundSettingsTest : public ::testing::Test {
 protected:
  GameWorld world;
  /// The game scene with "sound" and "vibration" stored as given.
  void Boot(int sound, int vibration) {
    world.Level(1, LevelBuilder().Cones(2, 0, 5).Rainbow(50));
    // The false holds back the scene load, so the preferences and volume set below are in place
    // before SoundManager is created.
    world.Boot({}, false);
    world.Prefs().SetInt("initial value", 1);
    world.Prefs().SetInt("sound", sound);
    world.Prefs().SetInt("vibration", vibration);
    world.Engine().Get<engine::AudioBackend>().SetGlobalVolume(0.4f);  // so "left alone" shows
    world.sim->GetRuntime().LoadScene(1);
    world.Frames(2);
    world.Ui().ShowSettingPanel();
    // Leaves the store clean, so a later IsDirty tells of the switches alone and not of the values
    // written above.
    world.Prefs().Flush();
    // Drops the sounds logged while the scene and panel came up; otherwise the first read would
    // count them.
    world.sim->Audio().TakeEvents();
  }
  SoundManager& Sound() { return *SoundManager::Instance.Get(); }
  // A reference that holds no object counts as not shown.
  bool Mark(const engine::Ref<engine::GameObject>& mark) { return mark && mark->ActiveSelf(); }
  void Press(const std::string& toggle) {
    world.Find("/Canvas/SettingPanel/Popup/" + toggle)->GetComponent<engine::Button>()->Click();
  }
  /// The clicks since the last call, as the gains a listener heard.
  std::vector<float> ClickGains() {
    std::vector<float> gains;
    // Taking the events empties the log, so sounds that are not button clicks are lost to later
    // reads too.
    for (const AudioEvent& e : world.sim->Audio().TakeEvents())
      if (e.kind == AudioEvent::Kind::OneShot && e.clip == "button_click") gains.push_back(e.gain);
    return gains;
  }
  float Volume() { return world.Engine().Get<engine::AudioBackend>().GlobalVolume(); }
};

// Only 0 and 1 are settings: any other stored value changes nothing at
// creation, the sound toggle then only saves the store and the vibration
// toggle only plays the click. Both marks start shown in the scene.
TEST_F(SoundSettingsTest, StoredValuesAtCreationAndOnEachToggle) {
  struct Toggled {
    int stored;
    float volume;  // the global volume afterwards
    bool mark;
    std::vector<float> clicks;  // gains of the clicks heard
  };
  struct Case {
    int value;  // stored under both "sound" and "vibration"
    bool soundMark, vibrationMark;
    float volume;  // after creation, from 0.4 before it
    // In the row for 1, creation lifts the volume from 0.4 to 1. The sound press stores 0, drops
    // the volume to 0, hides the mark and logs no click. The vibration press then does log one, at
    // gain 0, because the sound is already off.
    Toggled sound, vibration;  // after pressing that toggle (sound first)
  } cases[] = {
      {0, false, false, 0, {1, 1, true, {1}}, {1, 1, true, {1}}},
      {1, true, true, 1, {0, 0, false, {}}, {0, 0, false, {0}}},
      {2, true, true, 0.4f, {2, 0.4f, true, {}}, {2, 0.4f, true, {0.4f}}},
      {-1, true, true, 0.4f, {-1, 0.4f, true, {}}, {-1, 0.4f, true, {0.4f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    GameWorld w;
    w.Level(1, LevelBuilder().Rainbow(50));
    w.Boot({}, false);
    w.Prefs().SetInt("initial value", 1);
    w.Prefs().SetInt("sound", c.value);
    w.Prefs().SetInt("vibration", c.value);
    engine::AudioBackend& audio = w.Engine().Get<engine::AudioBackend>();
    audio.SetGlobalVolume(0.4f);
    w.sim->GetRuntime().LoadScene(1);
    SoundManager& s = *w.Find("/Managers")->GetComponent<SoundManager>();
    // Read before any frame is stepped, so the marks and volume must already be right when
    // LoadScene returns.
    EXPECT_EQ(Mark(s.soundOn), c.soundMark);
    EXPECT_EQ(Mark(s.vibrationOn), c.vibrationMark);
    EXPECT_FLOAT_EQ(audio.GlobalVolume(), c.volume);

    w.Frames(2);
    w.Ui().ShowSettingPanel();
    const auto press = [&](const std::string& toggle, const char* key, const Toggled& want,
                           const engine::Ref<engine::GameObject>& mark) {
      SCOPED_TRACE(toggle);
      w.sim->Audio().TakeEvents();
      // Raising a counter makes the store dirty before each click, so a clean store afterwards
      // proves that the click saved, even for 2 and -1, where the setting itself stays the same.
      w.Prefs().SetInt("unsaved", w.Prefs().GetInt("unsaved") + 1);  // so a save shows
      w.Find("/Canvas/SettingPanel/Popup/" + toggle)->GetComponent<engine::Button>()->Click();
      EXPECT_EQ(w.Prefs().GetInt(key), want.stored);
      EXPECT_FLOAT_EQ(audio.GlobalVolume(), want.volume);
      EXPECT_EQ(Mark(mark), want.mark);
      std::vector<float> clicks;
      for (const AudioEvent& e : w.sim->Audio().TakeEvents())
        if (e.kind == AudioEvent::Kind::OneShot && e.clip == "button_click") clicks.push_back(e.gain);
      EXPECT_EQ(clicks, want.clicks);
    };
    // The order matters: the volume this press leaves behind is the gain expected of the vibration
    // click.
    press("SoundToggle", "sound", c.sound, s.soundOn);
    EXPECT_FALSE(w.Prefs().IsDirty()) << "the sound toggle saves in every case";
    press("VibrationToggle", "vibration", c.vibration, s.vibrationOn);
    // The counter raised inside press keeps the store dirty here, even where the toggle writes
    // nothing.
    EXPECT_TRUE(w.Prefs().IsDirty()) << "the vibration toggle never saves";
  }
}

TEST_F(SoundSettingsTest, SoundOnClicksAudiblyAndSoundOffIsSilentBothSavedAtOnce) {
  Boot(0, 1);
  Press("SoundToggle");
  EXPECT_EQ(world.Prefs().GetInt("sound"), 1);
  EXPECT_FLOAT_EQ(Volume(), 1);
  EXPECT_TRUE(Mark(Sound().soundOn));
  EXPECT_FALSE(world.Prefs().IsDirty());
  EXPECT_EQ(ClickGains(), std::vector<float>{1}) << "the click comes after the volume is back";

  Press("SoundToggle");
  EXPECT_EQ(world.Prefs().GetInt("sound"), 0);
  EXPECT_FLOAT_EQ(Volume(), 0);
  EXPECT_FALSE(Mark(Sound().soundOn));
  EXPECT_FALSE(world.Prefs().IsDirty());
  // No click is logged at all, unlike the vibration switch, which logs one at gain 0 while sound
  // is off.
  EXPECT_TRUE(ClickGains().empty());
}

TEST_F(SoundSettingsTest, VibrationAlwaysClicksAndWaitsForTheNextSave) {
  Boot(0, 1);
  Press("VibrationToggle");
  EXPECT_EQ(world.Prefs().GetInt("vibration"), 0);
  EXPECT_FALSE(Mark(Sound().vibrationOn));
  EXPECT_TRUE(world.Prefs().IsDirty()) << "this switch does not save on its own";
  EXPECT_EQ(ClickGains(), std::vector<float>{0}) << "a click, silent with sound off";

  // Off means no part of the game vibrates, tested when it would.
  world.sim->Device().TakeEvents();
  world.Levels().ShowWinFx();
  for (const auto& e : world.sim->Device().TakeEvents()) EXPECT_NE(e.kind, "vibrate");

  Press("VibrationToggle");
  EXPECT_EQ(world.Prefs().GetInt("vibration"), 1);
  EXPECT_TRUE(Mark(Sound().vibrationOn));
  EXPECT_EQ(ClickGains().size(), 1u);
}

TEST_F(SoundSettingsTest, AMutedAudienceStaysSilentWhenSoundComesOn) {
  Boot(0, 1);
  engine::AudioSource* audience = world.Find("/Audience")->GetComponent<engine::AudioSource>();
  // The mute sits on the audience source, apart from the global volume, so raising the volume
  // below must not lift it.
  Sound().PauseBgAudio();
  EXPECT_TRUE(audience->Mute());
  Press("SoundToggle");
  EXPECT_FLOAT_EQ(Volume(), 1);
  EXPECT_TRUE(audience->Mute());
  Sound().PlayBgAudio();
  EXPECT_FALSE(audience->Mute());
}

TEST_F(SoundSettingsTest, EveryEffectPlaysItsClipOnTheEffectsSource) {
  Boot(1, 1);
  struct Case {
    void (SoundManager::*play)();
    const char* clip;
  } cases[] = {{&SoundManager::PlayButtonClick, "button_click"},     {&SoundManager::PlayStackSfx, "stack"},
               {&SoundManager::PlayIcecreamDrop, "icecream_drop"},   {&SoundManager::PlayToppingsDrop, "toppings_drop"},
               {&SoundManager::PlaySprinklesDrop, "sprinkles_drop"}, {&SoundManager::PlayObstacleHit, "obstacle_hit"},
               {&SoundManager::PlayLidCap, "lid_cap"},               {&SoundManager::PlayPopup, "popup"},
               {&SoundManager::PlayMoneyClaim, "money_claim"},       {&SoundManager::PlayFireworkMultiple, "firework_multiple"},
               {&SoundManager::PlayHighScore, "high_score"},         {&SoundManager::PlayFireworkSingle, "firework_single"},
               {&SoundManager::PlayLevelClear, "level_clear"},       {&SoundManager::PlayAchievement, "achievement"}};
  // Zero means no source seen yet; the first effect sets it and the later ones must match.
  engine::SourceId effects = 0;
  for (const Case& c : cases) {
    (Sound().*c.play)();
    const auto events = world.sim->Audio().TakeEvents();
    // An assert, because the lines below read events[0]; it also fails an effect that plays more
    // than one sound.
    ASSERT_EQ(events.size(), 1u) << c.clip;
    EXPECT_EQ(events[0].clip, c.clip);
    if (!effects) effects = events[0].source;
    EXPECT_EQ(events[0].source, effects) << c.clip;
  }
}

}  // namespace
