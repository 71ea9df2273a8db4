// Notifications from other threads reach the main loop in order, and the local
// ad network's loads, failures and full-screen showing report as a real
// network's would.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/sdk/AdScreen.h"
#include "engine/sdk/DeliveryThread.h"
#include "engine/sdk/LocalRewardedAds.h"
#include "engine/ui/Button.h"

namespace engine {
namespace {

// Order is promised within one thread's posts, not between threads, so each thread has its own
// list to compare.
TEST(MainThreadQueueTest, WorkFromManyThreadsRunsOnDrainInEachThreadsOrder) {
  MainThreadQueue queue;
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The posted work runs inside Drain on the test's thread, so the lists need no lock although
      // four threads do the posting.
      for (int i = 0; i < kEach; ++i) queue.Post([&seen, t, i] { seen[t].push_back(i); });
    });
  int ran = 0;
  // Drain while they post, as the frame loop would.
  while (ran < kThreads * kEach) ran += queue.Drain();
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

// Work that posts itself again therefore cannot keep a single Drain, and with it the frame,
// running forever.
TEST(MainThreadQueueTest, WorkPostedWhileDrainingWaitsForTheNextDrain) {
  MainThreadQueue queue;
  int second = 0;
  queue.Post([&] { queue.Post([&] { ++second; }); });
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(queue.Drain(), 1);
  EXPECT_EQ(second, 1);
}

TEST(DeliveryThreadTest, DeliversWhatIsDueInOrderAndDropsWhatWaitsAtShutdown) {
  MainThreadQueue queue;
  std::vector<int> order;
  {
    DeliveryThread delivery(queue);
    for (int i = 1; i <= 3; ++i) delivery.Deliver([&order, i] { order.push_back(i); });
    // Waits until the three due items have been passed to the queue. It comes before the hour-long
    // item is handed over, so that one plays no part in the wait.
    delivery.WaitIdle();
    delivery.Deliver([&] { order.push_back(99); }, 3600);  // never due
  }
  // The delivery thread is gone by now. Had its shutdown flushed the waiting item instead of
  // dropping it, 99 would show up here.
  queue.Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A headless game whose ad network is the local one, replying at once.
class LocalAdsTest : public ::testing::Test {
 protected:
  LocalAdsTest() : sim(HeadlessConfig{{SUNDAE_SOURCE_DIR "/content"}, {}, 1080, 1920, false}) {
    LocalAdSettings settings;
    // No load delay, and a showing short enough to finish within a few frames.
    settings.loadSeconds = 0;
    settings.watchSeconds = 0.2f;
    auto local = std::make_unique<LocalRewardedAds>(sim.GetEngine(), sim.GetRuntime().notifications, settings);
    // The raw pointer is taken before ownership moves to the runtime, and stays usable for as long
    // as the runtime keeps this network.
    network = local.get();
    sim.GetRuntime().SetRewardedAds(std::move(local));
    handlers.failedToLoad = [this](const std::string& e) { Heard("failed " + e); };
    handlers.loaded = [this] { Heard("loaded"); };
    handlers.earnedReward = [this](const std::string&, double) { Heard("reward"); };
    handlers.closed = [this] { Heard("closed"); };
  }
  // Every handler reports through here, so each notification in each test is also checked to
  // arrive on the thread that built the fixture.
  void Heard(std::string what) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread) << what << " arrived off the main thread";
    heard.push_back(std::move(what));
  }
  /// Lets the network's thread hand over its replies, then runs a frame.
  void Frame() {
    // Without this wait a frame could run before the network's thread has queued its reply, and
    // the test would depend on timing.
    network->WaitIdle();
    sim.Frames(1);
  }
  // Null when no ad is showing; the tests use this to see the screen appear and go away.
  AdScreen* Screen() {
    GameObject* go = sim.GetEngine().scenes.FindByPath("/RewardedAdScreen");
    return go ? go->GetComponent<AdScreen>() : nullptr;
  }

  HeadlessRuntime sim;
  LocalRewardedAds* network = nullptr;
  RewardedAdHandlers handlers;
  std::vector<std::string> heard;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(LocalAdsTest, LoadsThenShowsAScreenThatRewardsOnlyAtItsEnd) {
  auto ad = network->CreateRewardedAd("unit", handlers);
  ad->Load();
  EXPECT_TRUE(heard.empty()) << "nothing arrives before the main loop takes it";
  Frame();
  EXPECT_EQ(heard, std::vector<std::string>{"loaded"});
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  // A loaded ad can be shown once: showing uses it up.
  EXPECT_FALSE(ad->IsLoaded());
  ASSERT_NE(Screen(), nullptr);
  // Paused game: the countdown runs in real time all the same.
  sim.GetEngine().clock.timeScale = 0;
  for (int i = 0; i < 20; ++i) Frame();
  // The reward comes when the countdown ends, yet the screen stays until the player closes it, so
  // "closed" must not be here yet.
  EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "reward"}));
  ASSERT_TRUE(sim.GetEngine().scenes.FindByPath("/RewardedAdScreen/Backdrop/CloseButton")->GetComponent<Button>()->Click());
  Frame();
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "reward", "closed"}));
  EXPECT_EQ(Screen(), nullptr);
}

// The screen is closed after a single frame, well before the watch time is over, so no reward may
// be reported, not even late.
TEST_F(LocalAdsTest, ClosingBeforeTheEndReportsOnlyTheClose) {
  auto ad = network->CreateRewardedAd("unit", handlers);
  ad->Load();
  Frame();
  ad->Show();
  Frame();
  Screen()->Close();
  Frame();
  Frame();
  EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "closed"}));
}

TEST_F(LocalAdsTest, FailsWithoutNetwork) {
  // Must be off before Load. The failure still arrives through the queue, as a success does, and
  // the ad stays unloaded.
  sim.Device().SetNetwork(false);
  auto ad = network->CreateRewardedAd("unit", handlers);
  ad->Load();
  Frame();
  EXPECT_EQ(heard, std::vector<std::string>{"failed network unreachable"});
  EXPECT_FALSE(ad->IsLoaded());
}

TEST_F(LocalAdsTest, ADestroyedAdHearsNothingMore) {
  auto ad = network->CreateRewardedAd("unit", handlers);
  ad->Load();
  network->WaitIdle();  // the reply is queued
  // The reply already sits in the main queue when the ad dies, so dropping it has to happen as the
  // queued work runs; cancelling the network's side would come too late.
  ad.reset();
  sim.Frames(1);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace engine
