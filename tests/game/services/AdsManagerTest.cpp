// Rewarded videos through the game scene's ads object and the scripted ad
// network: the slot's states, each reward path, closing early, offline, and
// notifications that must not pay.

#include <gtest/gtest.h>

#include "engine/sdk/ScriptedRewardedAds.h"
#include "game/level/ClaimMoney.h"
#include "game/services/AdsManager.h"
#include "tests/support/GameWorld.h"

using game::AdsManager;
using testing_support::GameWorld;
using testing_support::LevelBuilder;
using Slot = AdsManager::Slot;

namespace {

// Plays the ad network's part by script and checks how the game's ads object moves between
// loading, ready, showing and failed, and what it pays. Answers such as LoadOk, Watch and
// CloseEarly are queued and reach the game when Deliver runs a frame, so a test scripts an answer,
// delivers it and then reads the slot, the store and the toasts. Some tests call the handlers
// directly instead, to send notifications in an order the network would not. Events and toasts are
// emptied by reading; SetUp drains both, including the first load request.
class AdsTest : public ::testing::Test {
 protected:
  GameWorld world;
  void SetUp() override {
    world.Level(1, LevelBuilder().Rainbow(200));
    world.BootFresh();
    // Lets the ads object start and send its first request; the next line then drops that event
    // from the queue.
    world.Frames(2);
    Events();
    world.Toasts();
  }
  AdsManager& Ads() { return *AdsManager::instance.Get(); }
  engine::ScriptedRewardedAds& Network() { return world.sim->Ads(); }
  std::vector<std::string> Events() { return Network().TakeEvents(); }
  /// Lets the network's notifications reach the game.
  void Deliver() { world.Frames(1); }
  void Loaded() {
    // A failed assertion returns from this helper only, and the calling test goes on, so later
    // failures may stem from here.
    ASSERT_TRUE(Network().LoadOk());
    Deliver();
    ASSERT_EQ(Ads().slot, Slot::Ready);
  }
  void Offline() { world.sim->Device().SetNetwork(false); }
  // A fresh game holds two shields: 2 means nothing was paid, 3 means one reward.
  int Shields() { return world.Prefs().GetInt("total_shield"); }
};

// The full event text of a load request, so a match checks the ad unit as well as the fact that a
// load was made.
const std::string kLoad = "load ca-app-pub-3940256099942544/5224354917";

TEST_F(AdsTest, TheFirstVideoLoadsWhenTheAdsObjectStarts) {
  EXPECT_EQ(Ads().slot, Slot::Loading);
  EXPECT_TRUE(Ads().isVideoAdRequesting);
  EXPECT_EQ(Ads().rewardVideoType, game::RewardVideoType::NONE);
}

TEST_F(AdsTest, LoadRequestsWhileLoadingReadyOrShowingAreIgnored) {
  Ads().CreateAndLoadRewardedAd();  // loading
  EXPECT_TRUE(Events().empty());
  Loaded();
  Ads().CreateAndLoadRewardedAd();  // ready
  EXPECT_TRUE(Events().empty());
  Ads().UserChoseToWatchAd("SHIELD");
  EXPECT_EQ(Events(), std::vector<std::string>{"show"});
  Ads().CreateAndLoadRewardedAd();  // showing
  // A second choice during a showing is dropped and does not start another show.
  Ads().UserChoseToWatchAd("MAGNET");
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(Ads().slot, Slot::Showing);
}

TEST_F(AdsTest, AShieldVideoWatchedToTheEndPaysOneShieldAndLoadsTheNext) {
  Loaded();
  world.Boosters().ShowBoosterRewardVideo();  // the booster type is the shield by default
  ASSERT_EQ(Ads().slot, Slot::Showing);
  // Removes the "show" event, so the next load must be the sole event after the video ends.
  Events();
  ASSERT_TRUE(Network().Watch());
  Deliver();
  EXPECT_EQ(Shields(), 3);
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"You earned 1 shield"});
  EXPECT_EQ(Events(), std::vector<std::string>{kLoad});
  EXPECT_EQ(Ads().slot, Slot::Loading);
}

TEST_F(AdsTest, AMagnetVideoPaysOneMagnet) {
  Loaded();
  Ads().UserChoseToWatchAd("MAGNET");
  ASSERT_TRUE(Network().Watch());
  Deliver();
  EXPECT_EQ(world.Prefs().GetInt("total_magnet"), 3);
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"You earned 1 magnet"});
}

// A close without a reward still frees the slot, so the next video loads although nothing was
// paid.
TEST_F(AdsTest, ClosingEarlyPaysNothingAndLoadsAnew) {
  Loaded();
  Ads().UserChoseToWatchAd("SHIELD");
  Events();
  ASSERT_TRUE(Network().CloseEarly());
  Deliver();
  EXPECT_EQ(Shields(), 2);
  EXPECT_TRUE(world.Toasts().empty());
  EXPECT_EQ(Events(), std::vector<std::string>{kLoad});
}

TEST_F(AdsTest, OfflineOnlyToastsAndALoadedVideoStaysForLater) {
  Loaded();
  Offline();
  // The network is checked before the choice is recorded, which is why both the slot and the
  // pending type stay as they were.
  Ads().UserChoseToWatchAd("COINS_100");
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"Check your internet connection..!"});
  EXPECT_EQ(Ads().slot, Slot::Ready);
  EXPECT_EQ(Ads().rewardVideoType, game::RewardVideoType::NONE) << "the pending type is unchanged";
  world.sim->Device().SetNetwork(true);
  // No new load was answered in between, so reaching Showing proves that the earlier video was
  // kept.
  Ads().UserChoseToWatchAd("COINS_100");
  EXPECT_EQ(Ads().slot, Slot::Showing);
}

TEST_F(AdsTest, ATapWhileLoadingShowsNothingAndASecondTapAfterTheLoadShows) {
  Ads().UserChoseToWatchAd("SHIELD");
  EXPECT_TRUE(Events().empty()) << "the load in flight is not restarted";
  EXPECT_EQ(Ads().slot, Slot::Loading);
  // The helper expects Ready here, not Showing: the tap made during the load is not remembered and
  // must be repeated.
  Loaded();
  Ads().UserChoseToWatchAd("SHIELD");
  EXPECT_EQ(Events(), std::vector<std::string>{"show"});
}

TEST_F(AdsTest, AfterAFailedLoadTheNextRequestLoadsAnew) {
  ASSERT_TRUE(Network().LoadFail());
  Deliver();
  EXPECT_EQ(Ads().slot, Slot::Failed);
  EXPECT_FALSE(Ads().isVideoAdRequesting);
  Ads().UserChoseToWatchAd("SHIELD");
  // The list reaches back to SetUp, so a single load also shows that the failure caused no retry
  // by itself. This tap starts a load and shows nothing yet.
  EXPECT_EQ(Events(), std::vector<std::string>{kLoad});
  EXPECT_EQ(Ads().slot, Slot::Loading);
}

TEST_F(AdsTest, TheShopVideoSavesOneHundredMore) {
  world.Prefs().SetInt("TotalMoney", 40);
  Loaded();
  world.Shop().ShopWatchVideo();
  ASSERT_TRUE(Network().Watch());
  Deliver();
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), 140);
  // The money is already flushed here, with 40 + 100 = 140 stored.
  EXPECT_FALSE(world.Prefs().IsDirty());
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"You earned 100 money!!"});
}

TEST_F(AdsTest, TheClaimVideoToastsTheMultipliedAmountAndPaysThroughTheClaim) {
  world.Prefs().SetInt("TotalMoney", 10);
  world.Stack().CheckTotalAmount();
  world.Ui().ShowClaimPanel();
  // Gives the claim panel's component a frame to start, so that Instance can be read.
  world.Frames(1);
  game::ClaimMoney* claim = game::ClaimMoney::Instance.Get();
  ASSERT_NE(claim, nullptr);
  // Fixes the amount, so the result does not depend on the level: 10 stored + 30 claimed = 40.
  claim->claimBy = 30;
  Loaded();
  Ads().UserChoseToWatchAd("CLAIMCOINS");
  ASSERT_TRUE(Network().Watch());
  Deliver();
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"You earned 30 money!!"});
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), 40);
}

TEST_F(AdsTest, NotificationsThatCannotFollowPayNothing) {
  // A reward with nothing requested.
  Ads().HandleUserEarnedReward("coins", 1);
  // A reward and a close for an ad that is not showing.
  Loaded();
  Ads().HandleUserEarnedReward("coins", 1);
  Ads().HandleRewardedAdClosed();
  EXPECT_EQ(Ads().slot, Slot::Ready);
  // A second reward in one showing, and a reward after the close.
  Ads().UserChoseToWatchAd("SHIELD");
  Ads().HandleUserEarnedReward("coins", 1);
  Ads().HandleUserEarnedReward("coins", 1);
  Ads().HandleRewardedAdClosed();
  Ads().HandleUserEarnedReward("coins", 1);
  // Of the five rewards sent, just the first one during the showing pays: 2 + 1 = 3.
  EXPECT_EQ(Shields(), 3);
}

TEST_F(AdsTest, ARewardBeforeAnyRequestGrantsNothing) {
  Loaded();
  // Shown by the network without the game asking: the type is still NONE.
  Ads().slot = Slot::Showing;
  Ads().HandleUserEarnedReward("coins", 1);
  EXPECT_EQ(Shields(), 2);
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), 0);
  EXPECT_TRUE(world.Toasts().empty());
}

TEST_F(AdsTest, NotificationsAfterTheSceneIsGoneAreDropped) {
  Loaded();
  Ads().UserChoseToWatchAd("SHIELD");
  ASSERT_TRUE(Network().Watch());  // queued, not yet delivered
  world.sim->GetRuntime().LoadScene(1);
  Deliver();
  // Neither the old ads object nor its successor pays for the queued reward.
  EXPECT_EQ(Shields(), 2);
  EXPECT_EQ(AdsManager::instance->slot, Slot::Loading) << "the new scene's ads object loads its own";
}

}  // namespace
