#pragma once
// Rewarded videos: the one place the game asks for a video and hears of its
// reward. One video is kept loaded from the ad network; asking shows it, and
// the reward asked for is granted when the network reports it earned. After
// every video the next one loads. Published in `instance` wherever a video can
// be asked for.
//
// The slot of the held ad object:
//   Empty   no object                      -> Loading on a load request
//   Loading object held, load in flight    -> Ready (loaded) or Failed
//   Ready   loaded, waiting to be shown    -> Showing on a request with network
//   Failed  the load failed                -> Loading, with a new object
//   Showing on screen                      -> Loading, with a new object, once closed
// Load requests in Loading, Ready and Showing are ignored. Notifications are
// honoured only from the object held now and only in the state they can
// follow; the reward at most once per showing.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class RewardedAd;
}

namespace game {

enum class RewardVideoType : int { NONE = 0, COINS_100 = 1, CLAIMCOINS = 2, SHIELD = 3, MAGNET = 4 };

class AdsManager : public engine::Component {
  ENGINE_COMPONENT(AdsManager)
 public:
  static inline engine::Ref<AdsManager> instance;

  enum class Slot { Empty, Loading, Ready, Failed, Showing };

  bool isTestAdsEnabled = true;
  bool isVideoAdRequesting = false;
  RewardVideoType rewardVideoType = RewardVideoType::NONE;
  Slot slot = Slot::Empty;

  AdsManager();
  ~AdsManager() override;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Asks for a rewarded video of a reward type ("COINS_100", "CLAIMCOINS",
  /// "SHIELD", "MAGNET"). The only entry point for callers.
  void UserChoseToWatchAd(const std::string& rewardType);
  /// Starts loading a video unless one is loading, loaded or showing.
  void CreateAndLoadRewardedAd();
  /// The same loading step as at first activation, for scene bindings.
  void StartGameAds();
  /// Whether the device reports any network reachability.
  bool CheckInternetConnection() const;
  /// For a cancel button: does nothing.
  void UserCancelledToWatchAd() {}

  void RewardCoins(int coins);
  void RewardClaimCoins(int coins);

  // The network's notifications for the object held now.
  void HandleRewardedAdFailedToLoad();
  void HandleRewardedAdLoaded();
  void HandleUserEarnedReward(const std::string& type, double amount);
  void HandleRewardedAdClosed();

  /// The ad unit every load uses now.
  const std::string& AdUnitId() const;

  static void Reflect(engine::TypeBuilder<AdsManager>& t);

 private:
  void Grant();

  std::unique_ptr<engine::RewardedAd> rewardedAd;
  unsigned adSerial = 0;  // which ad object the handlers now answer for
  bool rewardGranted = false;  // in the current showing
};

}  // namespace game
