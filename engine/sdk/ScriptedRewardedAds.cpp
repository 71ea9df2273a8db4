/*
 * Runs a hand-driven ad network in which each ad steps from kIdle through kLoading, kLoaded and
 * kShowing to kDone. The game's calls start a load or a showing; the driver's calls finish them.
 * Those driver calls pick their ad through Newest and post its handlers to the queue, so the state
 * changes at once while the game hears of it later. The network and its ads hold raw pointers to
 * each other, and whichever is destroyed first clears the other's pointer to it.
 */
#include "engine/sdk/ScriptedRewardedAds.h"

#include <algorithm>

#include "engine/core/MainThreadQueue.h"
#include "engine/sdk/AdNotifier.h"

namespace engine {

namespace {
enum State { kIdle, kLoading, kLoaded, kShowing, kDone };
constexpr const char* kRewardType = "coins";
constexpr double kRewardAmount = 1;
}  // namespace

class ScriptedRewardedAds::Ad : public RewardedAd {
 public:
  Ad(ScriptedRewardedAds& owner, std::string unit, RewardedAdHandlers handlers)
      : owner(&owner), unit(std::move(unit)), notifier(std::move(handlers)) {}
  ~Ad() override {
    if (owner) owner->ads.erase(std::remove(owner->ads.begin(), owner->ads.end(), this), owner->ads.end());
  }

  void Load() override {
    if (state != kIdle) return;
    state = kLoading;
    if (owner) owner->events.push_back("load " + unit);
  }
  bool IsLoaded() const override { return state == kLoaded; }
  void Show() override {
    if (state != kLoaded) return;
    state = kShowing;
    if (owner) owner->events.push_back("show");
  }

  /// Hands one of the handlers to the main loop.
  template <class... A, class... V>
  void Post(std::function<void(A...)> RewardedAdHandlers::*which, V... args) {
    // Reached only through the `ads` of a live network, so `owner` is not null here. Separate
    // packs for A and V let a std::string argument go to a handler taking const std::string&.
    owner->queue.Post(notifier.Make(which, args...));
  }

  ScriptedRewardedAds* owner;  // null once the network is gone
  std::string unit;
  AdNotifier notifier;
  int state = kIdle;
};

ScriptedRewardedAds::~ScriptedRewardedAds() {
  for (Ad* ad : ads) ad->owner = nullptr;
}

void ScriptedRewardedAds::Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) {
  events.push_back("initialize");
  queue.Post([done = std::move(done)] {
    if (done) done({{"ScriptedNetwork", true}});
  });
}

std::unique_ptr<RewardedAd> ScriptedRewardedAds::CreateRewardedAd(const std::string& adUnitId,
                                                                  RewardedAdHandlers handlers) {
  auto ad = std::make_unique<Ad>(*this, adUnitId, std::move(handlers));
  ads.push_back(ad.get());
  return ad;
}

// Newest by creation, not by Load: with ads 1 and 2 both loading, the first LoadOk completes 2 and
// the next one 1.
ScriptedRewardedAds::Ad* ScriptedRewardedAds::Newest(int state) const {
  for (auto it = ads.rbegin(); it != ads.rend(); ++it)
    if ((*it)->state == state) return *it;
  return nullptr;
}

bool ScriptedRewardedAds::LoadOk() {
  Ad* ad = Newest(kLoading);
  if (!ad) return false;
  ad->state = kLoaded;
  ad->Post(&RewardedAdHandlers::loaded);
  return true;
}

bool ScriptedRewardedAds::LoadFail() {
  Ad* ad = Newest(kLoading);
  if (!ad) return false;
  // kDone is final: Load ignores every state but kIdle, so a retry needs a new ad object.
  ad->state = kDone;
  ad->Post(&RewardedAdHandlers::failedToLoad, std::string("no fill"));
  return true;
}

bool ScriptedRewardedAds::Watch() {
  Ad* ad = Newest(kShowing);
  if (!ad) return false;
  ad->state = kDone;
  ad->Post(&RewardedAdHandlers::earnedReward, std::string(kRewardType), kRewardAmount);
  ad->Post(&RewardedAdHandlers::closed);
  return true;
}

bool ScriptedRewardedAds::CloseEarly() {
  Ad* ad = Newest(kShowing);
  if (!ad) return false;
  ad->state = kDone;
  ad->Post(&RewardedAdHandlers::closed);
  return true;
}

std::vector<std::string> ScriptedRewardedAds::TakeEvents() {
  std::vector<std::string> out;
  out.swap(events);
  return out;
}

}  // namespace engine
