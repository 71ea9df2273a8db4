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

// Presses the switches on the settings panel and compares four results: the stored value, the mark
// beside the switch, the global volume and the click that was played. Boot stores the settings
// before the game scene loads, because the scene reads them as it is created, and then leaves a
// clean store and an empty sound queue. From there a dirty store or a queued click comes from the
// test's own presses. The sound switch works on the global volume, while the audience has a mute
// of its own, so the two are checked apart.
class SoundSettingsTest : public ::testing::Test {
 protected:
  GameWorld world;
  /// The game scene with "sound" and "vibration" stored as given.
  void Boot(int sound, int vibration) {
    // The level has to be registered, and the settings and volume written, before LoadScene below;
    // the scene's objects take them over as they are created.
    world.Level(1, LevelBuilder().Cones(2, 0, 5).Rainbow(50));
    world.Boot({}, false);
    world.Prefs().SetInt("initial value", 1);
    world.Prefs().SetInt("sound", sound);
    world.Prefs().SetInt("vibration", vibration);
    world.Engine().Get<engine::AudioBackend>().SetGlobalVolume(0.4f);  // so "left alone" shows
    world.sim->GetRuntime().LoadScene(1);
    world.Frames(2);
    world.Ui().ShowSettingPanel();
    // Leaves the store clean, so IsDirty() later tells whether a press saved its own change.
    world.Prefs().Flush();
    world.sim->Audio().TakeEvents();
  }
  SoundManager& Sound() { return *SoundManager::Instance.Get(); }
  // Asks for the mark's own switch and ignores its parents, so the answer holds even while the
  // settings panel is closed.
  bool Mark(const engine::Ref<engine::GameObject>& mark) { return mark && mark->ActiveSelf(); }
  void Press(const std::string& toggle) {
    world.Find("/Canvas/SettingPanel/Popup/" + toggle)->GetComponent<engine::Button>()->Click();
  }
  /// The clicks since the last call, as the gains a listener heard.
  std::vector<float> ClickGains() {
    std::vector<float> gains;
    // A click played with the sound off is still queued, with gain 0. So {0} means a silent click,
    // and an empty list means that none was played.
    for (const AudioEvent& e : world.sim->Audio().TakeEvents())
      if (e.kind == AudioEvent::Kind::OneShot && e.clip == "button_click") gains.push_back(e.gain);
    return gains;
  }
  float Volume() { return world.Engine().Get<engine::AudioBackend>().GlobalVolume(); }
};

TEST_F(SoundSettingsTest, MarksFollowTheStoredSettingsAtCreation) {
  struct Case {
    int sound, vibration;
    bool soundMark, vibrationMark;  // the scene shows both marks
    float volume;
  } cases[] = {{1, 1, true, true, 1}, {0, 0, false, false, 0},
               // Damaged values: the volume is left alone, the device never vibrates.
               {2, 7, true, false, 0.4f}};
  for (const Case& c : cases) {
    // Marks are set at creation, so each case needs a world and scene of its own; the fixture's
    // world is not booted here.
    GameWorld w;
    w.Level(1, LevelBuilder().Rainbow(50));
    w.Boot({}, false);
    w.Prefs().SetInt("sound", c.sound);
    w.Prefs().SetInt("vibration", c.vibration);
    w.Engine().Get<engine::AudioBackend>().SetGlobalVolume(0.4f);
    w.sim->GetRuntime().LoadScene(1);
    SoundManager& s = *w.Find("/Managers")->GetComponent<SoundManager>();
    // The two settings read damaged values differently: a sound of 2 leaves its mark on, as 1
    // does, while a vibration of 7 clears its mark, as 0 does.
    EXPECT_EQ(Mark(s.soundOn), c.soundMark) << c.sound;
    EXPECT_EQ(Mark(s.vibrationOn), c.vibrationMark) << c.vibration;
    EXPECT_FLOAT_EQ(w.Engine().Get<engine::AudioBackend>().GlobalVolume(), c.volume) << c.sound;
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
  // Switching off plays no click at all. One played after the volume dropped would still be listed
  // here, with gain 0.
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

// A damaged value would leave a switch that never moves; the first press
// leaves a proper value in the state the mark showed it would.
TEST_F(SoundSettingsTest, DamagedStoredValuesAreRepairedByTheFirstPress) {
  // A press turns a switch to the opposite of what its mark shows. The vibration 5 shows as off
  // and becomes 1; the sound 3 shows as on and becomes 0.
  Boot(3, 5);
  EXPECT_TRUE(Mark(Sound().soundOn)) << "the volume was left on";
  EXPECT_FALSE(Mark(Sound().vibrationOn)) << "5 never vibrates";
  Press("VibrationToggle");
  EXPECT_EQ(world.Prefs().GetInt("vibration"), 1);
  EXPECT_TRUE(Mark(Sound().vibrationOn));
  EXPECT_EQ(ClickGains().size(), 1u);

  Press("SoundToggle");
  EXPECT_EQ(world.Prefs().GetInt("sound"), 0);
  EXPECT_FLOAT_EQ(Volume(), 0);
  EXPECT_FALSE(Mark(Sound().soundOn));
  EXPECT_TRUE(ClickGains().empty());
  // The vibration press left its change unsaved. The sound press flushes the whole store, so that
  // change is written along with its own.
  EXPECT_FALSE(world.Prefs().IsDirty());
}

TEST_F(SoundSettingsTest, AMutedAudienceStaysSilentWhenSoundComesOn) {
  Boot(0, 1);
  engine::AudioSource* audience = world.Find("/Audience")->GetComponent<engine::AudioSource>();
  Sound().PauseBgAudio();
  // The mute belongs to this one source and is separate from the global volume, which is already 0
  // here.
  EXPECT_TRUE(audience->Mute());
  Press("SoundToggle");
  EXPECT_FLOAT_EQ(Volume(), 1);
  // Raising the global volume to 1 must not lift the source's mute; PlayBgAudio does that below.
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
  // Zero means that no source has been seen yet. The first clip's source is kept as the one the
  // later clips must match.
  engine::SourceId effects = 0;
  for (const Case& c : cases) {
    (Sound().*c.play)();
    const auto events = world.sim->Audio().TakeEvents();
    // The events are not filtered by kind, so an effect must queue exactly one event of any sort.
    // The assertion also guards the events[0] reads below.
    ASSERT_EQ(events.size(), 1u) << c.clip;
    EXPECT_EQ(events[0].clip, c.clip);
    if (!effects) effects = events[0].source;
    EXPECT_EQ(events[0].source, effects) << c.clip;
  }
}

}  // namespace
