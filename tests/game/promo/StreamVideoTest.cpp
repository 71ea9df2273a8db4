// The promotion video popup on the home screen: which game it shows in turn,
// the default promotion, the store link of a click, its loading look and the
// toast. The catalogue is set on the live catalogue object as a finished
// download leaves it, and cached videos are files in the data folder, so no
// request goes out (the entries' addresses are not https and are refused).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"
#include "game/Settings.h"
#include "game/promo/CrossPromotionAds.h"
#include "game/promo/StreamVideo.h"
#include "game/screens/LoadingCircle.h"
#include "tests/game/screens/HomeWorld.h"
#include "tests/support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using game::CrossPromotionAds;
using game::StreamVideo;
using nlohmann::json;

constexpr const char* kPopup = "/Home/HomeCanvas/PromoVideoPopup";
constexpr const char* kStoreLink = "market://details?id=";

class StreamVideoTest : public ::testing::Test {
 protected:

  void SetUp() override {
    world.Boot(world.overlay / "data", false);
    world.Prefs().SetInt("initial value", 1);
    ASSERT_TRUE(game::HomeManager::StartInScene(world.Engine(), 0));
    world.Frames(1);
    ASSERT_NE(StreamVideo::instance.Get(), nullptr);
    ASSERT_NE(CrossPromotionAds::instance.Get(), nullptr);
  }

  /// Loads a catalogue with one video entry per game (A, B, ...) and caches
  /// the videos of `cached`.
  void Catalogue(const std::vector<std::string>& games, const std::string& cached) {
    json videos = json::array();
    for (const std::string& g : games)
      videos.push_back({{"packagename_videoname_gamename_url", {"com.maker." + g, "video_" + g, "Game " + g, "none"}}});
    Ads().jsonData = {{"GameDetails", json::array()}, {"VideoPromotionDetails", videos}};
    fs::remove_all(Ads().videoPromotionPath);
    fs::create_directories(Ads().videoPromotionPath);
    for (char g : cached) std::ofstream(Ads().videoPromotionPath + "video_" + g + ".mp4") << "video";
  }

  CrossPromotionAds& Ads() { return *CrossPromotionAds::instance.Get(); }
  StreamVideo& Popup() { return *StreamVideo::instance.Get(); }
  engine::VideoPlayer& Player() { return *Popup().videoPlayer.Get(); }
  int Index() { return world.Prefs().GetInt(StreamVideo::kNextGameIndex); }
  std::string Title() { return Popup().GameTitle->text; }
  /// What the player was last set to play: a cached file's name or the clip's.
  std::string Playing() {
    const engine::VideoPlayer& p = Player();
    return p.source == "url" ? fs::path(p.url).filename().string() : "clip:" + p.clip;
  }
  /// One request, as closing the popup makes; returns the title it prepared.
  std::string Next() {
    Popup().RequestCrossPromotionVideo();
    return Title();
  }
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (const engine::DeviceEvent& e : world.sim->Device().TakeEvents())
      if (e.kind == "open_url") out.push_back(e.text);
    return out;
  }
  bool Spinning() { return Popup().LoadingIndicatorImage->GetGameObject().GetComponent<game::LoadingCircle>()->Enabled(); }

  testing_support::HomeWorld world;
  testing_support::LogCapture logs{testing_support::kAllLevels};
};

TEST_F(StreamVideoTest, RequestsTakeTheCachedGamesInTurn) {
  struct Case {
    const char* name;
    std::vector<std::string> games;
    std::string cached;
    int startIndex;
    std::vector<std::string> shown;  // titles of successive requests
    std::vector<int> indexAfter;
  } cases[] = {
      {"all cached", {"A", "B", "C"}, "ABC", 0, {"Game A", "Game B", "Game C", "Game A"}, {1, 2, 3, 1}},
      {"B missing uses up B's turn", {"A", "B", "C"}, "AC", 0, {"Game A", "Game C", "Game A"}, {1, 3, 1}},
      {"at 2 of 3 with C missing: default, then A",
       {"A", "B", "C"}, "A", 2, {game::Settings::kDefaultPromoTitle, "Game A"}, {3, 1}},
      {"below 0 restarts at 0", {"A", "B"}, "AB", -1, {"Game A"}, {1}},
      {"beyond the list restarts at 0", {"A", "B"}, "B", 7, {"Game B"}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Catalogue(c.games, c.cached);
    world.Prefs().SetInt(StreamVideo::kNextGameIndex, c.startIndex);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(Next(), c.shown[i]) << "request " << i;
      EXPECT_EQ(Index(), c.indexAfter[i]) << "request " << i;
    }
  }
}

TEST_F(StreamVideoTest, ThePlayerPlaysTheShownGamesCachedFile) {
  Catalogue({"A", "B"}, "AB");
  Next();
  EXPECT_EQ(Playing(), "video_A.mp4");
  Next();
  EXPECT_EQ(Playing(), "video_B.mp4");
  EXPECT_TRUE(Player().isLooping);
  // Fitted to the video image's shape, so the bars are inside the texture.
  EXPECT_EQ(Player().outputWidth * 9, Player().outputHeight * 16);
}

TEST_F(StreamVideoTest, ClosingWithoutRewardShowsTheSameGameAgain) {
  Catalogue({"A", "B", "C"}, "ABC");
  EXPECT_EQ(Next(), "Game A");
  EXPECT_EQ(Next(), "Game B");
  Popup().VideoAdWatchClosedWithoutReward();
  EXPECT_EQ(Next(), "Game B");

  // At 0 it leaves -1, which the next request reads as 0.
  world.Prefs().SetInt(StreamVideo::kNextGameIndex, 0);
  Popup().VideoAdWatchClosedWithoutReward();
  EXPECT_EQ(Index(), -1);
  EXPECT_EQ(Next(), "Game A");
  EXPECT_EQ(Index(), 1);
}

TEST_F(StreamVideoTest, TheDefaultPromotionPlaysTheBuiltInClip) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    int indexAfter;
  } cases[] = {
      {"no catalogue loaded", [&] { Ads().jsonData = json(); }, 0},
      {"catalogue without video entries", [&] { Ads().jsonData = {{"GameDetails", json::array()}}; }, 0},
      {"nothing cached", [&] { Catalogue({"A", "B"}, ""); }, 2},
      {"no network, though cached", [&] {
         Catalogue({"A", "B"}, "AB");
         world.sim->Device().SetNetwork(false);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.Prefs().SetInt(StreamVideo::kNextGameIndex, 0);
    c.setUp();
    EXPECT_EQ(Next(), game::Settings::kDefaultPromoTitle);
    EXPECT_EQ(Playing(), "clip:DefaultPromo");
    EXPECT_EQ(Index(), c.indexAfter);
  }
}

TEST_F(StreamVideoTest, AnEmptyListPreparesNothing) {
  Catalogue({}, "");
  world.Prefs().SetInt(StreamVideo::kNextGameIndex, 4);
  Popup().GameTitle->text = "before";
  EXPECT_EQ(Next(), "before");
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Player().url, "");
  EXPECT_EQ(Player().clip, "DefaultPromo") << "as the content left it";
}

TEST_F(StreamVideoTest, AClickOpensTheStorePageOfTheShownTitleOnce) {
  Catalogue({"A", "B"}, "AB");
  world.GameWorld::Click("/Home/HomeCanvas/PromoButton");
  world.Frames(1);
  Next();  // several promotions prepared: the click still opens one page
  EXPECT_EQ(Title(), "Game B");
  EXPECT_TRUE(world.GameWorld::Click(std::string(kPopup) + "/Popup/VideoButton"));
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string(kStoreLink) + "com.maker.B"});
  EXPECT_TRUE(world.GameWorld::Click(std::string(kPopup) + "/Popup/WatchNow"));
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string(kStoreLink) + "com.maker.B"});

  // The default promotion opens the default package, unless its title is a
  // catalogue game's, whose package wins.
  Catalogue({"A"}, "");
  Next();
  world.GameWorld::Click(std::string(kPopup) + "/Popup/VideoButton");
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string(kStoreLink) + game::Settings::kDefaultPromoPackage});
  Popup().DefaultTitle = "Game A";
  Next();
  world.GameWorld::Click(std::string(kPopup) + "/Popup/VideoButton");
  EXPECT_EQ(Opened(), std::vector<std::string>{std::string(kStoreLink) + "com.maker.A"});
}

TEST_F(StreamVideoTest, TheHomeButtonOpensThePopupInItsLoadingLookUntilPrepared) {
  Catalogue({"A"}, "A");
  EXPECT_FALSE(Popup().IsShown());
  EXPECT_FALSE(world.Shown(std::string(kPopup) + "/Popup/VideoButton"));
  ASSERT_TRUE(world.GameWorld::Click("/Home/HomeCanvas/PromoButton"));
  EXPECT_TRUE(Popup().IsShown());
  EXPECT_EQ(Title(), "Game A") << "prepared before showing";
  for (const char* part : {"Mask", "Video", "Title", "VideoButton", "NoThanks", "WatchNow"})
    EXPECT_TRUE(world.Shown(std::string(kPopup) + "/Popup/" + part)) << part;
  EXPECT_FLOAT_EQ(Popup().rawImage->color.a, 0);
  EXPECT_FLOAT_EQ(Popup().LoadingIndicatorImage->color.a, 0.35f);
  EXPECT_TRUE(Spinning());

  world.Seconds(1);  // the headless player is prepared after half a second
  EXPECT_TRUE(Player().IsPrepared());
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_FLOAT_EQ(Popup().rawImage->color.a, 1);
  EXPECT_FLOAT_EQ(Popup().LoadingIndicatorImage->color.a, 0);
  EXPECT_FALSE(Spinning());
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "Done Preparing Video"), 1);

  // No thanks hides it and prepares the next one; playback goes on behind.
  ASSERT_TRUE(world.GameWorld::Click(std::string(kPopup) + "/Popup/NoThanks"));
  EXPECT_FALSE(Popup().IsShown());
  EXPECT_FALSE(world.Shown(std::string(kPopup) + "/Popup/Video"));
  EXPECT_EQ(Index(), 1);
  EXPECT_TRUE(Player().IsPlaying());
}

TEST_F(StreamVideoTest, HidingAfterAGameOverPreparesNothing) {
  Catalogue({"A", "B"}, "AB");
  Popup().PlayCrossPromotionVideo();
  EXPECT_EQ(Index(), 1);
  Popup().HideCrossPromotionVideoPopupUI(true);
  EXPECT_FALSE(Popup().IsShown());
  EXPECT_EQ(Title(), "Game A");
  EXPECT_EQ(Index(), 1);
}

TEST_F(StreamVideoTest, TheToastHidesAfterFourSecondsOfGameTime) {
  engine::GameObject& toast = *Popup().iOSToastMsg.Get();
  auto message = [&] { return toast.GetTransform().GetChild(0)->GetGameObject().GetComponent<engine::Text>()->text; };
  Popup().ShowIOSToastMessage("first");
  EXPECT_TRUE(toast.ActiveSelf());
  EXPECT_EQ(message(), "first");

  // Paused, the time does not run out.
  world.Engine().clock.timeScale = 0;
  world.Seconds(10);
  EXPECT_TRUE(toast.ActiveSelf());
  world.Engine().clock.timeScale = 1;
  world.Seconds(3);
  // A second toast replaces the text and restarts the 4 s.
  Popup().ShowIOSToastMessage("second");
  EXPECT_EQ(message(), "second");
  world.Seconds(3.5f);
  EXPECT_TRUE(toast.ActiveSelf()) << "the first toast's hiding was dropped";
  world.Seconds(1);
  EXPECT_FALSE(toast.ActiveSelf());
}

}  // namespace
