// Levels and themes: which level is built, the label, the level event, the
// rate-us levels, the all-levels-completed state and the sky of each theme.

#include <gtest/gtest.h>

#include "engine/render/components/RenderSettings.h"
#include "engine/sdk/RecordingAnalytics.h"
#include "tests/support/GameWorld.h"

using game::LevelManager;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

std::vector<engine::AnalyticsEvent> Events(GameWorld& w) { return w.sim->Analytics().TakeEvents(); }

// Being a multiple of five is not enough: up to 20 each one counts, then only 30, 40 and 50. 25 is
// out, and so is 60.
TEST(LevelRules, RateUsLevels) {
  for (int level : {5, 10, 15, 20, 30, 40, 50}) EXPECT_TRUE(LevelManager::IsRateUsLevel(level)) << level;
  for (int level : {1, 4, 6, 25, 35, 45, 55, 60}) EXPECT_FALSE(LevelManager::IsRateUsLevel(level)) << level;
}

// The digit matters for pink, where 1 and 2 name different skies. The last two rows are tags
// without a sky of their own.
TEST(LevelRules, ThemeTable) {
  struct Case {
    const char* tag;
    int digit;
    const char* sky;
  };
  // The first entry names its type so that the compiler can deduce the list's element type; the
  // plain braces after it rely on that.
  for (Case c : {Case{"platform_green", 1, "skybox_materials/purple_peach"},
                 {"platform_red", 1, "skybox_materials/skyblue_2"},
                 {"platform_orange", 2, "skybox_materials/skyblue_2"},
                 {"platform_pink", 1, "skybox_materials/skyblue_1"},
                 {"platform_pink", 2, "skybox_materials/skyblue_2"},
                 {"platform_purple", 2, "skybox_materials/pink_2"},
                 {"platform_blue", 1, "skybox_materials/pink_1"},
                 {"platform_cyan", 2, "skybox_materials/pink_2"},
                 {"platform_skyblue", 1, "skybox_materials/pink_1"},
                 {"platform_gold", 1, ""},
                 {"Untagged", 2, ""}})
    EXPECT_EQ(LevelManager::SkyFor(c.tag, c.digit), c.sky) << c.tag;
}

// The event is named as completed but is logged when the level is built: two frames after the
// start, with nothing played, it is already there. Anything that counts these events counts levels
// begun.
TEST(LevelCycle, FreshInstallBuildsLevelOneAndLogsItsEvent) {
  GameWorld w;
  w.BootFresh();
  w.Frames(2);
  EXPECT_EQ(w.Levels().level_no, 1);
  EXPECT_EQ(w.Prefs().GetInt("level_no"), 1);
  EXPECT_EQ(w.Levels().levelText->text, "Lv.1");
  EXPECT_EQ(w.Stack().totalMoneyText->text, "0");
  ASSERT_TRUE(w.Levels().current_level);
  EXPECT_EQ(w.Levels().current_level->name, "Level1");
  auto events = Events(w);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Level_1Completed");
  EXPECT_EQ(events[0].params.at("LevelNumber"), 1);
}

TEST(LevelCycle, LevelSevenEventNamesItsNumber) {
  GameWorld w;
  w.Boot({}, false);
  // The level is chosen between the boot and the loading of the scene, because the scene reads the
  // saved number when it starts. Setting it afterwards would leave another level built.
  w.Prefs().SetInt("level_no", 7);
  w.sim->GetRuntime().LoadScene(1);
  w.Frames(1);
  auto events = Events(w);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Level_7Completed");
  EXPECT_EQ(events[0].params, (std::map<std::string, int>{{"LevelNumber", 7}}));
}

// A saved status of 1 ends the offers, even at level 5 where a status of 0 gives one. Each case
// gets a world of its own, so no popup or preference carries over.
TEST(LevelCycle, RateUsIsOfferedAtItsLevelsUntilFollowed) {
  struct Case {
    int level;
    int status;
    bool offered;
  };
  for (Case c : {Case{5, 0, true}, {20, 0, true}, {25, 0, false}, {5, 1, false}, {6, 0, false}}) {
    GameWorld w;
    w.Boot({}, false);
    w.Prefs().SetInt("level_no", c.level);
    w.Prefs().SetInt("RateusStatus", c.status);
    w.sim->GetRuntime().LoadScene(1);
    w.Frames(1);
    EXPECT_EQ(w.Ui().isPopup, c.offered) << c.level;  // set at once: the run cannot start
    // The panel itself comes with a delay, so it is checked after 1.1 seconds, while the popup
    // flag above must already hold after one frame.
    w.Seconds(1.1f);
    EXPECT_EQ(w.Ui().isRateUs, c.offered) << c.level;
    EXPECT_EQ(w.Ui().rateUsPanel->ActiveSelf(), c.offered) << c.level;
  }
}

// Level 21 of 20 builds no level and hides the stage, yet still logs its event. Replay must undo
// all of this state, the saved flag included, or the next start would show the panel again.
TEST(LevelCycle, PastTheLastLevelShowsTheAchievementPanelAndReplayStartsOver) {
  GameWorld w;
  w.Boot({}, false);
  w.Prefs().SetInt("level_no", 21);  // the content has twenty levels
  w.sim->GetRuntime().LoadScene(1);
  w.Frames(90);
  EXPECT_TRUE(w.Levels().isAchievement);
  EXPECT_FALSE(w.Levels().current_level);
  EXPECT_TRUE(w.Ui().acievementPanel->ActiveSelf());
  EXPECT_EQ(w.Prefs().GetInt("AchievementShow"), 1);
  EXPECT_FALSE(w.Levels().stage->ActiveSelf());
  auto events = Events(w);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Level_21Completed");
  // The run cannot start while the panel is up.
  w.StartRun();
  w.Frames(2);
  EXPECT_FALSE(w.Stack().moveGlass);
  // Ends the press that tried to start the run, so it does not linger into the replay below.
  w.Release();
  w.Seconds(2);
  EXPECT_TRUE(w.Ui().replayButton->ActiveSelf());

  w.Levels().ReplayButtonAchievement();
  EXPECT_EQ(w.Prefs().GetInt("level_no"), 1);
  EXPECT_EQ(w.Prefs().GetInt("AchievementShow"), 0);
  EXPECT_FALSE(w.Ui().acievementPanel->ActiveSelf());
  EXPECT_FALSE(w.Levels().isAchievement);
  ASSERT_TRUE(w.Levels().current_level);
  EXPECT_EQ(w.Levels().current_level->name, "Level1");
  // The stage is looked at after this wait and not straight after the replay, unlike the level,
  // which is there at once.
  w.Seconds(1.2f);
  EXPECT_TRUE(w.Levels().stage->ActiveSelf());
}

// Red sets a sky, then gold, which has none in the table, must leave it alone. Both levels run in
// one world because the point is what remains from the level before.
TEST(LevelCycle, ThemePicksTheSkyAndAnUnlistedTagKeepsIt) {
  GameWorld w;
  w.Level(1, LevelBuilder("platform_red").Rainbow(50));
  w.Level(2, LevelBuilder("platform_gold").Rainbow(50));
  w.BootFresh();
  w.Frames(2);
  EXPECT_EQ(engine::RenderSettings::Active->skybox, "skybox_materials/skyblue_2");
  // Setting the number alone builds nothing; UpdateLevel does the work.
  w.Levels().level_no = 2;
  w.Levels().UpdateLevel();
  w.Frames(2);
  EXPECT_EQ(engine::RenderSettings::Active->skybox, "skybox_materials/skyblue_2");
}

// Comparing the whole set proves two things: both skies turn up within the twelve seeds, and no
// other one does. If the way random numbers are drawn changes, the seeds may need to be more.
TEST(LevelCycle, PinkThemeShowsEitherOfItsTwoSkies) {
  std::set<std::string> seen;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    GameWorld w;
    w.Level(1, LevelBuilder("platform_pink").Rainbow(50));
    w.Boot({}, false);
    // Seeded before the scene loads, since the sky is picked while the level is built.
    w.Engine().random.Seed(seed);
    w.sim->GetRuntime().LoadScene(1);
    w.Frames(2);
    seen.insert(engine::RenderSettings::Active->skybox);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"skybox_materials/skyblue_1", "skybox_materials/skyblue_2"}));
}

}  // namespace
