// The game screen's panels and the back key: which panel a press closes, in
// which order, which panels pause the game, and the rate-us dialog.

#include <gtest/gtest.h>

#include "engine/audio/HeadlessAudio.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/ui/Button.h"
#include "game/level/GameplayManager.h"
#include "game/level/ShopManager.h"
#include "game/screens/SoundManager.h"
#include "tests/support/GameWorld.h"

using game::UIManager;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

// Opens and closes the game screen's panels in a booted level and checks three things together:
// the UIManager flags, what is visible, and the clock's time scale. Back queues a press and runs
// one frame, so its effect can be checked at once, while button clicks and direct calls act
// without a frame. The panels share isPopup and the time scale, so a panel left open affects what
// the next press does. The level is loaded in SetUp, but the run moves only in a test that calls
// StartRun.
class PanelsTest : public ::testing::Test {
 protected:
  GameWorld world;
  void SetUp() override { world.BootLevel(LevelBuilder().Cones(3, 0, 5, 1.3f).Rainbow(50)); }

  UIManager& Ui() { return world.Ui(); }
  float TimeScale() { return world.Engine().clock.timeScale; }
  // An unset reference counts as not up, and so does an active object under an inactive parent.
  static bool Up(const engine::Ref<engine::GameObject>& go) { return go && go->ActiveInHierarchy(); }
  void Back() {
    world.sim->Input().Back();
    world.Frames(1);
  }
  // Taking the events empties the list, so each call counts only the clicks since the last take.
  int Clicks() {
    int n = 0;
    for (const engine::AudioEvent& e : world.sim->Audio().TakeEvents())
      if (e.kind == engine::AudioEvent::Kind::OneShot && e.clip == "button_click") ++n;
    return n;
  }
  /// The scene's shop, or one made here with a bare panel.
  game::ShopManager& Shop() {
    if (!game::ShopManager::Instance) {
      auto* go = world.Engine().scenes.Active().CreateGameObject("TestShop");
      go->AddComponent<game::ShopManager>();
      world.Frames(1);
    }
    game::ShopManager& shop = *game::ShopManager::Instance.Get();
    // The panel is created hidden, so that ShowShopPanel has something to open and a later closed
    // check means something.
    if (!shop.shopPanel) {
      shop.shopPanel = world.Engine().scenes.Active().CreateGameObject("TestShopPanel");
      shop.shopPanel->SetActive(false);
    }
    return shop;
  }
  // Unlike Shop, this needs the scene to have its manager already and supplies only a missing
  // panel.
  game::GameplayManager& Boosters() {
    game::GameplayManager& g = *game::GameplayManager::Instance.Get();
    if (!g.getBoosterPanel) {
      g.getBoosterPanel = world.Engine().scenes.Active().CreateGameObject("TestGetBoosterPanel");
      g.getBoosterPanel->SetActive(false);
    }
    return g;
  }
};

TEST_F(PanelsTest, BackOpensTheExitPanelPausedAndASecondPressClosesIt) {
  world.StartRun();
  world.Frames(10);
  Back();
  // Read after the press has paused the game, so thirty more frames must leave it exactly the
  // same.
  const float z = world.HolderZ();
  EXPECT_TRUE(Ui().isExit);
  EXPECT_TRUE(Ui().isPopup);
  EXPECT_TRUE(Up(Ui().exitPanel));
  EXPECT_FLOAT_EQ(TimeScale(), 0);
  world.Frames(30);
  EXPECT_FLOAT_EQ(world.HolderZ(), z) << "the run stands still behind the exit panel";
  Back();
  EXPECT_FALSE(Ui().isExit);
  EXPECT_FALSE(Ui().isPopup);
  EXPECT_FALSE(Up(Ui().exitPanel));
  EXPECT_FLOAT_EQ(TimeScale(), 1);
  world.Frames(10);
  EXPECT_GT(world.HolderZ(), z);
}

TEST_F(PanelsTest, SettingsButtonPausesAndBackClosesItWithAClick) {
  // Drops whatever the level's start has played, so the counts below cover the button and the back
  // key alone.
  world.sim->Audio().TakeEvents();
  ASSERT_NE(world.Find("/Canvas/SettingsButton"), nullptr);
  world.Find("/Canvas/SettingsButton")->GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(Ui().isSetting);
  EXPECT_TRUE(Ui().isPopup);
  EXPECT_TRUE(Up(Ui().settingPanel));
  EXPECT_FLOAT_EQ(TimeScale(), 0);
  EXPECT_EQ(Clicks(), 1);
  Back();
  EXPECT_FALSE(Ui().isSetting);
  EXPECT_FALSE(Ui().isPopup);
  EXPECT_FALSE(Up(Ui().settingPanel));
  EXPECT_FLOAT_EQ(TimeScale(), 1);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(PanelsTest, BackClosesOnePanelAPressInItsOrder) {
  // Settings before rate-us, each press one panel.
  Ui().ShowRateUsPanel();
  // Both panels are now open: the first press must take settings and leave rate-us up for the
  // second.
  Ui().ShowSettingPanel();
  Back();
  EXPECT_FALSE(Ui().isSetting);
  EXPECT_TRUE(Ui().isRateUs);
  EXPECT_TRUE(Up(Ui().rateUsPanel));
  Back();
  EXPECT_FALSE(Ui().isRateUs);
  EXPECT_FALSE(Up(Ui().rateUsPanel));
  EXPECT_FALSE(Ui().isExit) << "no exit panel on the press that closed rate-us";

  // The shop closes even though it set isPopup, and resumes the game.
  game::ShopManager& shop = Shop();
  shop.ShowShopPanel();
  ASSERT_TRUE(Ui().isPopup);
  Back();
  EXPECT_FALSE(Up(shop.shopPanel));
  EXPECT_FLOAT_EQ(TimeScale(), 1);
  EXPECT_FALSE(Ui().isExit);

  game::GameplayManager& boosters = Boosters();
  boosters.EnableGetBoosterPanel(game::BoosterType::magnet);
  Back();
  EXPECT_FALSE(Up(boosters.getBoosterPanel));
  EXPECT_FALSE(Ui().isPopup);
  EXPECT_FALSE(Ui().isExit);
}

TEST_F(PanelsTest, BackDoesNothingOverTheClaimAndAchievementPanelsOrBeforeRateUs) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the
    // UIManager as its argument.
    void (*open)(UIManager&);
  } cases[] = {
      {"claim", [](UIManager& ui) { ui.ShowClaimPanel(); }},
      {"achievement", [](UIManager& ui) { ui.ShowAchievementPanel(); }},
      // StartLevel's second before the rate-us panel opens.
      {"rate-us due", [](UIManager& ui) { ui.isPopup = true; }},
  };
  for (const Case& c : cases) {
    c.open(Ui());
    Back();
    EXPECT_FALSE(Ui().isExit) << c.what;
    EXPECT_FALSE(Up(Ui().exitPanel)) << c.what;
    EXPECT_FLOAT_EQ(TimeScale(), 1) << c.what;
    EXPECT_TRUE(Ui().isPopup) << c.what;
    // Both are called whichever case ran, so the next one starts without the last one's panel.
    Ui().CloseClaimPanel();
    Ui().HideAchievementPanel();
  }
}

TEST_F(PanelsTest, RateUsGrowsInAndRatingSavesBeforeTheStorePageThenResets) {
  // A device that notes what the store held when the page was opened.
  struct Watching : engine::HeadlessDevice {
    // The prefs are read inside OpenURL because the order matters: checked after the click, a save
    // made too late would look the same.
    Watching(engine::PrefStore& p) : HeadlessDevice({}, 1080, 1920), prefs(p) {}
    void OpenURL(const std::string& url) override {
      opened = url;
      statusWhenOpened = prefs.GetInt("RateusStatus");
      savedWhenOpened = !prefs.IsDirty();
    }
    engine::PrefStore& prefs;
    std::string opened;
    // These starting values fail the checks below if the page is never opened.
    int statusWhenOpened = -1;
    bool savedWhenOpened = false;
  } device(world.Prefs());
  // The engine now uses a local object, so the runtime's own device has to be put back before this
  // function ends.
  world.Engine().Provide<engine::Device>(device);
  world.settings.packageName = "org.example.sundae";

  engine::Transform& popup = Ui().rateUsPopup->GetTransform();
  Ui().ShowRateUsPanel();
  // Half a second in, the popup must be partly grown; at 1.1 s in total it must have reached full
  // size.
  world.Seconds(0.5f);
  EXPECT_GT(popup.LocalScale().x, 0.3f);
  EXPECT_LT(popup.LocalScale().x, 1);
  world.Seconds(0.6f);
  EXPECT_FLOAT_EQ(popup.LocalScale().x, 1);

  world.Find("/Canvas/RateUsPanel/Popup/RateButton")->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(device.opened, "market://details?id=org.example.sundae");
  EXPECT_EQ(device.statusWhenOpened, 1);
  EXPECT_TRUE(device.savedWhenOpened);
  // The dialog outlives the click: it is still up at 0.45 s and gone by 0.55 s.
  world.Seconds(0.45f);
  EXPECT_TRUE(Ui().isRateUs);
  world.Seconds(0.1f);
  EXPECT_FALSE(Ui().isRateUs);
  EXPECT_FALSE(Ui().isPopup);
  EXPECT_FALSE(Up(Ui().rateUsPanel));
  // Back at its small starting scale, so the next opening grows in again; z stays at 1.
  EXPECT_FLOAT_EQ(popup.LocalScale().x, 0.2f);
  EXPECT_FLOAT_EQ(popup.LocalScale().z, 1);

  // Closing without rating leaves the prompt due again and also resets the dialog.
  world.Prefs().SetInt("RateusStatus", 0);
  Ui().ShowRateUsPanel();
  world.Seconds(1.1f);
  Back();
  EXPECT_FLOAT_EQ(popup.LocalScale().x, 0.2f);
  EXPECT_EQ(world.Prefs().GetInt("RateusStatus"), 0);

  world.Engine().Provide<engine::Device>(world.sim->Device());
}

TEST_F(PanelsTest, AchievementShowsReplayAfterTwoSecondsAndHidingClearsTheSharedFlag) {
  Ui().ShowAchievementPanel();
  EXPECT_EQ(world.Prefs().GetInt("AchievementShow"), 1);
  // 1.9 s and 2.1 s bracket the two-second delay before the replay button.
  world.Seconds(1.9f);
  EXPECT_FALSE(Up(Ui().replayButton));
  world.Seconds(0.2f);
  EXPECT_TRUE(Up(Ui().replayButton));
  Ui().ShowRateUsPanel();  // another panel set the flag too: it has no count
  Ui().HideAchievementPanel();
  EXPECT_FALSE(Ui().isPopup);
  EXPECT_FALSE(Up(Ui().replayButton));
  EXPECT_EQ(world.Prefs().GetInt("AchievementShow"), 0);
}

TEST_F(PanelsTest, FrameRateSwitchShowsTheCounterAndKeepsItForTheNextScene) {
  world.sim->Audio().TakeEvents();
  EXPECT_FALSE(Up(Ui().frameRateText));
  Ui().ShowSettingPanel();
  world.Find("/Canvas/SettingPanel/Popup/FpsToggle")->GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(Up(Ui().frameRateText));
  EXPECT_TRUE(Up(Ui().frameRateOn));
  // One click comes from ShowSettingPanel, which sounds even when called directly, and one from
  // the switch.
  EXPECT_EQ(Clicks(), 2);
  // The reload brings a new game screen, and Ui() looks it up afresh, so the counter can be up
  // only if the choice was kept outside the old scene.
  world.sim->GetRuntime().LoadScene(1);
  EXPECT_TRUE(Up(Ui().frameRateText)) << "a new game scene starts with it shown";
  Ui().ToggleFrameRate();
  EXPECT_FALSE(Up(Ui().frameRateText));
  EXPECT_FALSE(world.settings.showFrameRate);
}

TEST_F(PanelsTest, DelayedCallsWaitWhileTheSettingsPanelPauses) {
  Ui().isPopup = true;
  Ui().Invoke(&UIManager::ShowRateUsPanel, 1.f);
  // Uses up half of the one-second delay before the pause.
  world.Seconds(0.5f);
  Ui().ShowSettingPanel();
  // Three seconds would be far more than the half second left, so the call stays due only if
  // paused time does not count.
  world.Seconds(3);
  EXPECT_FALSE(Ui().isRateUs) << "paused: the rate-us panel is still due";
  Ui().CloseSettingPanel();
  // 0.5 s before the pause and 0.6 s after it make 1.1 s of running time, just past the delay.
  world.Seconds(0.6f);
  EXPECT_TRUE(Ui().isRateUs);
}

}  // namespace
