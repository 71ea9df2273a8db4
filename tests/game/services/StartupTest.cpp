// Launch: the start-up object's work in the home scene's first frame, the SDKs
// it starts, and the copy a later home-scene load brings.

#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

#include "engine/sdk/LocalServices.h"
#include "engine/sdk/ScriptedRewardedAds.h"
#include "game/services/AnalyticsInitialize.h"
#include "game/services/GameStartup.h"
#include "tests/game/screens/HomeWorld.h"
#include "tests/support/LogCapture.h"

using game::GameStartup;
using testing_support::HomeWorld;

namespace {

// A messaging token prints as 32 hex digits in a row.
bool HoldsAToken(std::string_view line) {
  int run = 0;
  for (char c : line) {
    run = std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)) ? run + 1 : 0;
    if (run == 32) return true;
  }
  return false;
}

class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override { engine::Log::SetGameLogEnabled(true); }
  /// Builds the home scene and runs its first frame.
  void Launch() {
    ASSERT_TRUE(world.Launch());
    world.Frames(1);
  }
  std::vector<std::string> AdEvents() { return world.sim->Ads().TakeEvents(); }
  int Count(const std::string& line) { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

  HomeWorld world;
  testing_support::LogCapture lines{engine::LogLevel::Info, engine::LogLevel::Warning};
};

TEST_F(StartupTest, TheFirstFrameEndsTheLoadingScreenAndStartsTheServices) {
  Launch();
  EXPECT_FALSE(world.Shown("/Startup/LoadingCanvas"));
  EXPECT_TRUE(world.Shown("/Home/Music"));
  EXPECT_TRUE(world.Shown("/Home/HomeCanvas/ExitHolder"));
  EXPECT_FALSE(world.Shown("/Home/HomeCanvas/ExitHolder/ExitPanel")) << "its holder comes in, the panel stays shut";
  EXPECT_TRUE(world.sim->Device().ScreenKeptAwake());
  EXPECT_NE(GameStartup::instance.Get(), nullptr);
  // The ad network is initialised twice (start-up and its second start), and
  // the adapters' states are logged.
  const std::vector<std::string> ads = AdEvents();
  EXPECT_EQ(std::count(ads.begin(), ads.end(), "initialize"), 2);
  world.Frames(1);
  // One adapter line is expected although the network was initialised twice.
  EXPECT_EQ(Count("Adapter: ScriptedNetwork is initialized."), 1);
  EXPECT_EQ(world.sim->GetRuntime().social->Activations(), 1);
  auto* analytics = world.Find("/Startup")->GetComponent<game::AnalyticsInitialize>();
  EXPECT_TRUE(analytics->isAnalyticsInitialized);
}

TEST_F(StartupTest, TheLogGoesQuietFromTheStartUpOn) {
  world.settings.switchLogOff = true;
  Launch();
  EXPECT_FALSE(engine::Log::GameLogEnabled());
  EXPECT_EQ(Count("Hiding Loading Canvas"), 0) << "written after the switch";
}

TEST_F(StartupTest, AMessagingTokenIsNeverLogged) {
  Launch();
  world.Frames(2);
  EXPECT_EQ(Count("Received a messaging registration token"), 1);
  for (const std::string& line : lines) EXPECT_FALSE(HoldsAToken(line)) << line;
  world.sim->GetRuntime().messaging->Push({"promo@sundae", "hello"});
  world.Frames(1);
  EXPECT_EQ(Count("Received a new message from: promo@sundae"), 1);
}

TEST_F(StartupTest, AFailedDependencyCheckIsLoggedAndLeavesAnalyticsUninitialised) {
  ASSERT_TRUE(world.Launch());  // built, its check not yet answered
  world.Frames(1);
  auto* analytics = world.Find("/Startup")->GetComponent<game::AnalyticsInitialize>();
  // A second check that fails, as after a reinstall of the services.
  analytics->isAnalyticsInitialized = false;
  world.sim->GetRuntime().messaging->SetDependencyStatus({false, "UnavailableMissing"});
  analytics->Awake();
  world.Frames(1);
  EXPECT_FALSE(analytics->isAnalyticsInitialized);
  const std::vector<std::string> errors = lines.At(engine::LogLevel::Error);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Could not resolve all analytics dependencies: UnavailableMissing");
}

TEST_F(StartupTest, HidingTheLoadingCanvasAgainOnlyLogsItsFirstLine) {
  Launch();
  lines.clear();
  GameStartup::instance->HideLoadingCanvas();
  // The whole list is compared, so any line beyond the first would fail, such as one about hiding
  // a canvas that is already hidden.
  EXPECT_EQ(lines, std::vector<std::string>{"HideLoadingCanvas ++++++++++++  "});
}

TEST_F(StartupTest, ALaterHomeSceneLoadOnlyEndsItsOwnLoadingScreen) {
  Launch();
  world.Play();
  world.Frames(5);
  GameStartup* first = GameStartup::instance.Get();
  // Drops the launch's "initialize" events, so the count of 0 below covers the return home alone.
  AdEvents();
  // Back home: the scene brings a new start-up object of its own.
  world.Engine().scenes.LoadScene(0);
  world.Frames(3);
  EXPECT_EQ(GameStartup::instance.Get(), first);
  std::vector<GameStartup*> startups;
  // Searches the roots of the active scene, where the surviving first object is not found; the
  // single hit must be the new copy.
  for (engine::GameObject* root : world.Engine().scenes.Active().Roots())
    if (auto* s = root->GetComponent<GameStartup>()) startups.push_back(s);
  ASSERT_EQ(startups.size(), 1u);
  EXPECT_NE(startups[0], first);
  ASSERT_NE(startups[0]->LoadingCanvas.Get(), nullptr);
  // The later copy still has to hide the loading canvas of its own scene, since the first object's
  // canvas belonged to the earlier one.
  EXPECT_FALSE(startups[0]->LoadingCanvas->ActiveSelf());
  const std::vector<std::string> ads = AdEvents();
  EXPECT_EQ(std::count(ads.begin(), ads.end(), "initialize"), 0) << "no SDK starts again";
  EXPECT_EQ(world.sim->GetRuntime().social->Activations(), 1);
}

}  // namespace
