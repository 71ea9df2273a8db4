#pragma once
// The rewarded-ad network of the desktop build, standing in for a real one:
// a load takes a moment of real time, fails when the device has no network
// (and, by a setting, now and then otherwise), and a showing puts a full-screen
// ad of our own over the game — a short animation with a countdown and a close
// button. The reward is reported only when the countdown has run out, then
// closed when the player closes it. Like a real network it replies from a
// thread of its own; the replies reach the game through the main-thread queue.

#include <memory>
#include <random>
#include <string>

#include "engine/sdk/DeliveryThread.h"
#include "engine/sdk/RewardedAds.h"

namespace engine {

class Engine;
class MainThreadQueue;

struct LocalAdSettings {
  double loadSeconds = 1.0;  // real time a load takes
  double failRate = 0.0;     // share of loads that fail although the network is up, 0..1
  float watchSeconds = 5.f;  // how long the video runs before the reward
  unsigned seed = 1;         // for the failures
};

class LocalRewardedAds : public RewardedAds {
 public:
  LocalRewardedAds(Engine& engine, MainThreadQueue& queue, LocalAdSettings settings = {});
  ~LocalRewardedAds() override;

  void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) override;
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId,
                                               RewardedAdHandlers handlers) override;

  /// Blocks until every reply due so far has been handed to the queue.
  void WaitIdle() { delivery.WaitIdle(); }

 private:
  class Ad;

  Engine& engine;
  LocalAdSettings settings;
  std::mt19937 random;
  DeliveryThread delivery;
};

}  // namespace engine
