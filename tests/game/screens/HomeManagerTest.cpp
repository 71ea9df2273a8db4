// The home screen: first-run settings, the sound setting, the aspect test, the
// surviving object and its copies, the back key, Play and the return home.

#include <gtest/gtest.h>

#include "engine/audio/HeadlessAudio.h"
#include "engine/core/Log.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "game/level/GameplayManager.h"
#include "tests/game/screens/HomeWorld.h"
#include "tests/support/LogCapture.h"

using game::HomeManager;
using testing_support::HomeWorld;

namespace {

// Starts the home scene in a headless runtime and checks what a player would see and hear and what
// ends up in the stored prefs. Nothing exists until a test calls Launch, or Boot followed by
// StartInScene, so Home(), Music() and Pulse() may be used only after one of those has succeeded.
// A launch builds the scene without running a frame; Frames and Seconds then move input, scene
// loads, fades and the pulse forward. Tests that try several stored states or screens build a new
// HomeWorld for each case, so no case inherits another's prefs or volume.
class HomeTest : public ::testing::Test {
 protected:
  HomeWorld world;
  engine::Animator& Pulse() { return *world.Home().playBtn->GetComponent<engine::Animator>(); }
};

TEST_F(HomeTest, FirstLaunchWritesTheSettingsOnceAndLaterLaunchesKeepThem) {
  ASSERT_TRUE(world.Launch());
  // No frame has run yet, so these values were written while the scene was being built.
  EXPECT_EQ(world.Prefs().GetInt("initial value"), 1);
  EXPECT_EQ(world.Prefs().GetInt("sound"), 1);
  EXPECT_EQ(world.Prefs().GetInt("vibration"), 1);
  EXPECT_FLOAT_EQ(world.GlobalVolume(), 1);

  // A later launch after the player turned sound and vibration off.
  HomeWorld later;
  // The stored "initial value" of 1 marks the settings as already written, so the two zeros must
  // survive this launch.
  ASSERT_TRUE(later.Launch({{"initial value", 1}, {"sound", 0}, {"vibration", 0}}));
  EXPECT_FLOAT_EQ(later.GlobalVolume(), 0) << "silent from the home object's creation";
  EXPECT_EQ(later.Prefs().GetInt("sound"), 0);
  EXPECT_EQ(later.Prefs().GetInt("vibration"), 0);
}

TEST_F(HomeTest, OnlyZeroOrOneInSoundSetsTheVolume) {
  struct Case {
    int stored;
    float expected;  // with the volume at 0.4 before the launch
  } cases[] = {{0, 0}, {1, 1}, {2, 0.4f}, {-1, 0.4f}};
  for (const Case& c : cases) {
    HomeWorld w;
    // Boot and StartInScene are called separately here because Launch does both in one go and
    // leaves no moment to set the volume in between.
    w.Boot({}, false);
    // 0.4 is neither 0 nor 1, so a volume the launch left alone can be told from one it set.
    w.Engine().Get<engine::AudioBackend>().SetGlobalVolume(0.4f);
    // Keeps this from counting as a first launch, whose defaults would replace the stored sound
    // value under test.
    w.Prefs().SetInt("initial value", 1);
    w.Prefs().SetInt("sound", c.stored);
    ASSERT_TRUE(HomeManager::StartInScene(w.Engine(), 0));
    EXPECT_FLOAT_EQ(w.GlobalVolume(), c.expected) << "sound " << c.stored;
    EXPECT_EQ(w.Prefs().GetInt("sound"), c.stored) << "a stored value is never rewritten";
  }
}

TEST_F(HomeTest, ScreensUpToOnePointSixScaleTheHomeCanvasByHeight) {
  // Height divided by width decides: 1600/1000 is exactly 1.6 and still gives 1, 1610/1000 is 1.61
  // and gives 0.5. The other two are common shapes on either side, 2048/1536 at about 1.33 and
  // 1920/1080 at about 1.78.
  struct Case {
    int width, height;
    float match;
  } cases[] = {{1000, 1600, 1}, {1000, 1610, 0.5f}, {1536, 2048, 1}, {1080, 1920, 0.5f}};
  for (const Case& c : cases) {
    HomeWorld w;
    ASSERT_TRUE(w.Launch({}, c.width, c.height));
    EXPECT_FLOAT_EQ(w.Home().canvasUI->GetComponent<engine::Canvas>()->matchWidthOrHeight, c.match)
        << c.width << "x" << c.height;
  }
}

TEST_F(HomeTest, LaunchEndsTheLoadingScreenBeforeTheFirstFrameAndBringsInTheMusic) {
  ASSERT_TRUE(world.Launch());
  EXPECT_FALSE(world.Home().loadingPanel->ActiveInHierarchy()) << "the start-up's loading canvas";
  EXPECT_TRUE(world.Showing("/Home/Music"));
  // The holder is active while its child panel is not, so it is the panel's own state that hides
  // it.
  EXPECT_TRUE(world.Showing("/Home/HomeCanvas/ExitHolder"));
  EXPECT_FALSE(world.Showing("/Home/HomeCanvas/ExitHolder/ExitPanel")) << "up only on the back key";
}

TEST_F(HomeTest, BackKeyTogglesTheExitPanelUnlessTheLoadingPanelIsUp) {
  ASSERT_TRUE(world.Launch());
  world.Frames(2);
  const std::string exitPanel = "/Home/HomeCanvas/ExitHolder/ExitPanel";
  // Both presses are queued before a frame runs and each frame handles one. The first frame opens
  // the panel; had it taken both, the panel would have opened and closed again.
  world.Back();
  world.Back();
  world.Frames(1);
  EXPECT_TRUE(world.Home().isExit);
  EXPECT_TRUE(world.Showing(exitPanel));
  EXPECT_FLOAT_EQ(world.Engine().clock.timeScale, 1) << "the home exit panel does not pause";
  // No new press is made here: this frame handles the second queued one, which closes the panel.
  world.Frames(1);
  EXPECT_FALSE(world.Home().isExit);
  EXPECT_FALSE(world.Showing(exitPanel));

  world.Home().loadingPanel->SetActive(true);
  world.Back();
  world.Frames(1);
  EXPECT_FALSE(world.Home().isExit);
  EXPECT_FALSE(world.Showing(exitPanel));
}

TEST_F(HomeTest, PlayPulsesAfterThreeSecondsAndPressingItLoadsTheGameAtHalfMusic) {
  ASSERT_TRUE(world.Launch());
  // 2.9 s and then 3.1 s in total bracket the three-second delay without depending on the exact
  // frame.
  world.Seconds(2.9f);
  EXPECT_FALSE(Pulse().Enabled());
  world.Seconds(0.2f);
  EXPECT_TRUE(Pulse().Enabled());
  world.Frames(10);
  // The scale has to be away from 1 here, or the later check that pressing Play puts it back to 1
  // would prove nothing.
  ASSERT_NE(world.Home().playBtn->GetTransform().LocalScale().x, 1) << "mid-pulse";

  world.Play();
  EXPECT_EQ(world.Engine().scenes.ActiveNumber(), 1);
  EXPECT_FALSE(world.Home().isHomeScene);
  EXPECT_FALSE(Pulse().Enabled());
  EXPECT_FLOAT_EQ(world.Home().playBtn->GetTransform().LocalScale().x, 1);
  EXPECT_FALSE(world.Home().canvasUI->ActiveSelf()) << "the game scene hid the home canvas";
  // From volume 1 with 0.5 s the descent takes about 0.25 s and stops near half.
  world.Seconds(0.2f);
  // Each frame takes off 1/60/0.5, about 0.033, so after 0.2 s the volume is near 0.6 and still
  // falling.
  EXPECT_GT(world.Music().Volume(), 0.5f);
  world.Seconds(0.1f);
  EXPECT_LE(world.Music().Volume(), 0.5f);
  // The fade passes half by less than one step of 0.033, so the volume stays above 0.45.
  EXPECT_GT(world.Music().Volume(), 0.45f);
  world.Seconds(1);
  // The music plays on through the run: started once, never paused or stopped.
  bool started = false, interrupted = false;
  // These are the events since launch, as nothing took them earlier. A pause or stop counts only
  // after the menu music's first start, and then for whichever clip it comes.
  for (const engine::AudioEvent& e : world.sim->Audio().TakeEvents()) {
    using K = engine::AudioEvent::Kind;
    if (e.kind == K::LoopPlay && e.clip == "menu_music") started = true;
    if (started && (e.kind == K::LoopPause || e.kind == K::LoopStop)) interrupted = true;
  }
  EXPECT_TRUE(started);
  EXPECT_FALSE(interrupted);

  // During the run the back key is the game scene's.
  world.Back();
  world.Frames(1);
  EXPECT_FALSE(world.Home().isExit);
  EXPECT_TRUE(world.Ui().isExit);
}

TEST_F(HomeTest, FadeOutStepsFromItsStartVolumeAndStopsAtHalf) {
  ASSERT_TRUE(world.Launch());
  world.Frames(1);
  // From 0.6 each step is 0.6/60/0.5 = 0.02, so the fade ends at 0.5, or at 0.48 if rounding
  // allows one step more. Starts at or below half must not move at all.
  struct Case {
    float start, low, high;
  } cases[] = {{0.6f, 0.48f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.3f}};
  for (const Case& c : cases) {
    world.Music().SetVolume(c.start);
    world.Home().StartRoutine(HomeManager::FadeOut(world.Home().audioMenuMusic, 0.5f));
    world.Frames(1);
    // The first step runs as the routine starts, the second in the frame.
    if (c.start > 0.5f) {
      // For 0.6 this expects two steps of 0.02, so 0.56. The step stays a share of the start
      // volume and does not shrink as the volume falls.
      EXPECT_NEAR(world.Music().Volume(), c.start - 2 * c.start / 60 / 0.5f, 1e-4);
    }
    world.Seconds(1);
    EXPECT_GE(world.Music().Volume(), c.low) << "from " << c.start;
    EXPECT_LE(world.Music().Volume(), c.high) << "from " << c.start;
  }
}

TEST_F(HomeTest, LeavingARunBringsBackTheSameHomeAndTheCopyGoes) {
  ASSERT_TRUE(world.Launch());
  world.Frames(2);
  // Kept to compare addresses after the return: the same object must come back, not an equal new
  // one.
  HomeManager* first = &world.Home();
  world.Play();
  // Long enough for the music to fade to half, so finding it at 1 after the return shows that it
  // was raised again.
  world.Seconds(1);
  world.Back();
  world.Frames(1);
  ASSERT_TRUE(world.Ui().isExit);
  world.Click("/Canvas/ExitPanel/Popup/HomeButton");
  world.Frames(1);  // the home scene is built at the end of this frame
  EXPECT_EQ(world.Engine().scenes.ActiveNumber(), 0);
  EXPECT_FLOAT_EQ(world.Engine().clock.timeScale, 1);
  world.Frames(1);
  EXPECT_EQ(&world.Home(), first);
  EXPECT_TRUE(world.Home().isHomeScene);
  EXPECT_TRUE(world.Home().canvasUI->ActiveSelf());
  EXPECT_FLOAT_EQ(world.Music().Volume(), 1);
  int homes = 0;
  // The surviving home and a copy from the rebuilt scene may sit in different scenes, so both are
  // searched. Roots already marked destroyed are skipped, as they can still be listed.
  for (engine::Scene* s : {&world.Engine().scenes.Active(), &world.Engine().scenes.Persistent()})
    for (engine::GameObject* root : s->Roots())
      if (!root->IsDestroyed() && root->GetComponent<HomeManager>()) ++homes;
  EXPECT_EQ(homes, 1);
  int musicStarts = 0;
  // The events reach back to the first launch, so the one expected start is the original home's.
  for (const engine::AudioEvent& e : world.sim->Audio().TakeEvents())
    if (e.kind == engine::AudioEvent::Kind::LoopPlay && e.clip == "menu_music") ++musicStarts;
  EXPECT_EQ(musicStarts, 1) << "the copy's music never starts";
  EXPECT_EQ(game::UIManager::Instance.Get(), nullptr);

  // The pulse comes back 3 s after the return.
  EXPECT_FALSE(Pulse().Enabled());
  world.Seconds(3.1f);
  EXPECT_TRUE(Pulse().Enabled());
  world.Back();
  world.Frames(1);
  EXPECT_TRUE(world.Home().isExit) << "the home screen has the back key again";
}

TEST_F(HomeTest, StartingInTheGameSceneLeavesTheHomeBehindAsPlayWould) {
  world.Boot({}, false);
  ASSERT_TRUE(HomeManager::StartInScene(world.Engine(), 1));
  EXPECT_EQ(world.Engine().scenes.ActiveNumber(), 1);
  // The home must exist as soon as the start returns, while the game scene's managers are checked
  // only after a frame.
  ASSERT_NE(HomeManager::Instance.Get(), nullptr);
  EXPECT_FALSE(world.Home().isHomeScene);
  EXPECT_FALSE(world.Home().canvasUI->ActiveSelf());
  EXPECT_EQ(world.Prefs().GetInt("sound"), 1);
  world.Frames(1);
  ASSERT_NE(game::UIManager::Instance.Get(), nullptr);
  ASSERT_NE(game::GameplayManager::Instance.Get(), nullptr);
}

TEST_F(HomeTest, AMissingOrBrokenHomeSceneIsALoadErrorNamingTheFile) {
  // The empty string stands for no file at all, the second is valid JSON whose child has a number
  // for its name, and the third is not valid JSON.
  for (const char* content : {"", "{ \"name\": \"HomeScene\", \"children\": [ { \"name\": 3 } ] }", "{ nope"}) {
    HomeWorld w;
    if (*content) {
      std::filesystem::create_directories(w.overlay / "scenes");
      // The stream is a temporary, so the file is written out and closed at the end of this
      // statement, before the boot.
      std::ofstream(w.overlay / "scenes" / "0.json") << content;
      w.Boot({}, false);
    } else {
      // A content root without the home scene.
      std::filesystem::create_directories(w.overlay / "bare" / "scenes");
      // Replaces Boot for this case: the runtime gets the bare folder as its one content root, so
      // no other root can supply the scene.
      w.sim = std::make_unique<engine::HeadlessRuntime>(engine::HeadlessConfig{{w.overlay / "bare"}, {}, 1080, 1920});
    }
    testing_support::LogCapture errors;
    const bool loaded = HomeManager::StartInScene(w.Engine(), 0);
    EXPECT_FALSE(loaded);
    std::string said;
    // Joined into one text so that the path may stand in any of the lines, and a failure prints
    // them all.
    for (const std::string& line : errors) said += line + "\n";
    EXPECT_NE(said.find("scenes/0.json"), std::string::npos) << said;
    EXPECT_EQ(HomeManager::Instance.Get(), nullptr);
  }
}

}  // namespace
