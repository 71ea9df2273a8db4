#pragma once
// The ad network of tests and the scenario driver: nothing loads or plays by
// itself. Whoever drives the game says what the network does next — a load
// completes or fails, the showing video is watched to the end or closed early —
// and the notifications go through the main-thread queue as a real network's
// would, so they reach the game at the start of the next frame. What the game
// asked of the network is recorded ("initialize", "load <unit>", "show").

#include <string>
#include <vector>

#include "engine/sdk/RewardedAds.h"

namespace engine {

class MainThreadQueue;

class ScriptedRewardedAds : public RewardedAds {
 public:
  explicit ScriptedRewardedAds(MainThreadQueue& queue) : queue(queue) {}
  ~ScriptedRewardedAds() override;

  void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) override;
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId,
                                               RewardedAdHandlers handlers) override;

  // What the network does next. Each returns false, doing nothing, when no
  // live ad is in the state it needs (loading, or showing).
  bool LoadOk();
  bool LoadFail();
  /// The showing video plays to the end: the reward, then closed.
  bool Watch();
  /// The player closes the showing video before its end: closed only.
  bool CloseEarly();

  /// The requests recorded since the last call, and forgets them.
  std::vector<std::string> TakeEvents();

 private:
  class Ad;
  friend class Ad;
  Ad* Newest(int state) const;

  MainThreadQueue& queue;
  std::vector<Ad*> ads;  // live ad objects, oldest first
  std::vector<std::string> events;
};

}  // namespace engine
