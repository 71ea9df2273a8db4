/*
 * Turns a request for a reward into a video on screen and then into the reward. UserChoseToWatchAd
 * notes the type and shows the held ad; the network's handlers report the reward and the closing,
 * and the closing starts the next load. Two guards stand before each notification: a serial number
 * ties it to the ad object it was made for, and the slot must be in the state it can follow. Grant
 * then pays by the noted type.
 */
#include "game/services/AdsManager.h"

#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/sdk/RewardedAds.h"
#include "game/PrefKeys.h"
#include "game/Settings.h"
#include "game/level/ClaimMoney.h"
#include "game/level/GameplayManager.h"
#include "game/level/ShopManager.h"

namespace game {

using engine::Log;


namespace {
constexpr int kShopVideoCoins = 100;

struct RequestText {
  const char* text;
  RewardVideoType type;
};
// The texts are matched exactly, case included, so callers must spell them as they stand here.
constexpr RequestText kRequests[] = {{"COINS_100", RewardVideoType::COINS_100},
                                     {"CLAIMCOINS", RewardVideoType::CLAIMCOINS},
                                     {"SHIELD", RewardVideoType::SHIELD},
                                     {"MAGNET", RewardVideoType::MAGNET}};

const char* SlotName(AdsManager::Slot s) {
  switch (s) {
    case AdsManager::Slot::Empty: return "empty";
    case AdsManager::Slot::Loading: return "loading";
    case AdsManager::Slot::Ready: return "ready";
    case AdsManager::Slot::Failed: return "failed";
    case AdsManager::Slot::Showing: return "showing";
  }
  // Reached only with a value outside the enum.
  return "?";
}
}  // namespace

void AdsManager::Reflect(engine::TypeBuilder<AdsManager>& t) {
  t.FIELD(isTestAdsEnabled).FIELD(isVideoAdRequesting).FIELD(rewardVideoType).FIELD(slot);
  t.Instance(&instance);
  t.METHOD(UserChoseToWatchAd).METHOD(CreateAndLoadRewardedAd).METHOD(StartGameAds)
      .METHOD(UserCancelledToWatchAd).METHOD(RewardCoins).METHOD(RewardClaimCoins);
}

// Both are defined here because the header only forward-declares RewardedAd, and the unique_ptr
// needs the complete type to delete it.
AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

void AdsManager::Awake() {
  // A copy brought by a later scene load leaves a live one in place.
  if (instance && instance.Get() != this) return;
  instance = this;
}

// Loads ahead of the first request, as a video can be shown only once it has loaded.
void AdsManager::Start() { CreateAndLoadRewardedAd(); }

void AdsManager::OnDestroy() {
  // Notifications still on their way for this object's ad are dropped with it.
  rewardedAd.reset();
  if (instance.Get() == this) instance.Reset();
}

const std::string& AdsManager::AdUnitId() const {
  const GameSettings& settings = GameSettings::Of(GetEngine());
  // Chosen anew at each load, so a change of isTestAdsEnabled takes effect with the next ad
  // object, not the one already held.
  return isTestAdsEnabled ? settings.sampleAdUnit : settings.rewardedAdUnit;
}

bool AdsManager::CheckInternetConnection() const {
  return GetEngine().Get<engine::Device>().IsNetworkReachable();
}

void AdsManager::StartGameAds() { CreateAndLoadRewardedAd(); }

void AdsManager::CreateAndLoadRewardedAd() {
  // Both halves matter. After a failed load the object is still held but the flag is cleared, so a
  // new load may start. Without an ad network the flag stays set but no object is held, so a later
  // call tries again.
  if (isVideoAdRequesting && rewardedAd) return;
  isVideoAdRequesting = true;
  Log::Info("Requesting video ad...");
  auto* network = GetEngine().Find<engine::RewardedAds>();
  if (!network) {
    Log::Warning("rewarded video: no ad network; nothing loads");
    rewardedAd.reset();
    slot = Slot::Empty;
    return;
  }
  // Each handler answers only while its ad object is the one held and this
  // manager is alive.
  const unsigned serial = ++adSerial;
  // Holds a Ref and a serial rather than a bare pointer. If ad 1 is replaced by ad 2, adSerial is
  // 2; a late notification from ad 1 still carries 1, gets null here and is only logged.
  auto live = [self = engine::Ref<AdsManager>(this), serial](const char* what) -> AdsManager* {
    AdsManager* m = self.Get();
    if (!m) Log::Info("rewarded video: ", what, " after the ads object was gone; ignored");
    else if (m->adSerial != serial) Log::Info("rewarded video: ", what, " for an ad no longer held; ignored");
    else return m;
    return nullptr;
  };
  engine::RewardedAdHandlers handlers;
  handlers.failedToLoad = [live](const std::string& error) {
    if (AdsManager* m = live("failed to load")) {
      Log::Info("rewarded video: load failed: ", error);
      m->HandleRewardedAdFailedToLoad();
    }
  };
  handlers.loaded = [live] {
    if (AdsManager* m = live("loaded")) m->HandleRewardedAdLoaded();
  };
  handlers.earnedReward = [live](const std::string& type, double amount) {
    if (AdsManager* m = live("reward")) m->HandleUserEarnedReward(type, amount);
  };
  handlers.closed = [live] {
    if (AdsManager* m = live("closed")) m->HandleRewardedAdClosed();
  };
  // Replaces and destroys a failed ad still held. The serial was raised before this, so nothing
  // that object still reports is acted on.
  rewardedAd = network->CreateRewardedAd(AdUnitId(), std::move(handlers));
  // Set before Load: an answer given from inside that call would otherwise find the slot in
  // another state and be ignored.
  slot = Slot::Loading;
  rewardedAd->Load();
}

void AdsManager::UserChoseToWatchAd(const std::string& rewardType) {
  // Checked first, so an offline request changes neither the noted reward type nor the slot.
  if (!CheckInternetConnection()) {
    GetEngine().Get<engine::Device>().ShowToast("Check your internet connection..!");
    return;
  }
  Log::Info("UserChoseToWatchAd reward type = ", rewardType);
  for (const RequestText& r : kRequests)
    if (rewardType == r.text) rewardVideoType = r.type;
  if (rewardedAd && rewardedAd->IsLoaded()) {
    Log::Info("Showing video ad");
    // The slot and the reward mark are set before Show, so a notification that arrives during the
    // call already meets the new state.
    slot = Slot::Showing;
    rewardGranted = false;
    rewardedAd->Show();
    return;
  }
  // No video is ready, so this request shows nothing. It starts a load unless one is under way,
  // and the player has to ask again.
  CreateAndLoadRewardedAd();
}

void AdsManager::HandleRewardedAdFailedToLoad() {
  if (slot != Slot::Loading) {
    Log::Info("rewarded video: failed-to-load while ", SlotName(slot), "; ignored");
    return;
  }
  Log::Info("HandleAdRewardedFailedToLoad event received");
  // Lets the next load request through. Nothing retries by itself; the next request for a video or
  // a load does.
  isVideoAdRequesting = false;
  slot = Slot::Failed;
}

void AdsManager::HandleRewardedAdLoaded() {
  if (slot != Slot::Loading) {
    Log::Info("rewarded video: loaded while ", SlotName(slot), "; ignored");
    return;
  }
  Log::Info("HandleAdRewardedLoaded event received");
  // isVideoAdRequesting stays true through Ready and Showing, which is what turns further load
  // requests away.
  slot = Slot::Ready;
}

void AdsManager::HandleUserEarnedReward(const std::string& type, double amount) {
  if (slot != Slot::Showing || rewardGranted) {
    // Only a video on screen pays, and only once.
    Log::Info("rewarded video: reward while ", rewardGranted ? "already rewarded" : SlotName(slot), "; ignored");
    return;
  }
  // Marked before Grant runs, so a second report for the same showing is refused.
  rewardGranted = true;
  // The network's amount goes only into the log; what is paid follows from rewardVideoType. The
  // stream prints 1.0 as 1, where std::to_string would give 1.000000.
  std::ostringstream reported;
  reported << amount;
  Log::Info("HandleAdRewarded event received for ", reported.str(), " ", type);
  Grant();
}

void AdsManager::HandleRewardedAdClosed() {
  if (slot != Slot::Showing) {
    Log::Info("rewarded video: closed while ", SlotName(slot), "; ignored");
    return;
  }
  Log::Info("HandleAdRewardedClosed event received");
  // The flag and the object must be cleared before the load below, which returns at once while
  // both are set.
  isVideoAdRequesting = false;
  rewardedAd.reset();
  slot = Slot::Empty;
  CreateAndLoadRewardedAd();
}

void AdsManager::Grant() {
  switch (rewardVideoType) {
    case RewardVideoType::NONE:
      break;
    case RewardVideoType::COINS_100:
      RewardCoins(kShopVideoCoins);
      break;
    case RewardVideoType::CLAIMCOINS: {
      const ClaimMoney* claim = ClaimMoney::Instance.Get();
      // Without a claim object the count is 0 and only the messages below make use of it.
      const int claimBy = claim ? claim->claimBy : 0;
      RewardClaimCoins(claimBy);
      Log::Info(claimBy, " coins rewarded +++++++++++++++");
      break;
    }
    case RewardVideoType::SHIELD:
    case RewardVideoType::MAGNET:
      // Pays one booster, named in lower case as the call passes it. Outside a scene with a
      // GameplayManager nothing is granted.
      if (GameplayManager* gm = GameplayManager::Instance.Get())
        gm->ClaimBoosterRewardVideo(rewardVideoType == RewardVideoType::SHIELD ? "shield" : "magnet", 1);
      break;
  }
}

void AdsManager::RewardCoins(int coins) {
  engine::Engine& e = GetEngine();
  engine::PrefStore& prefs = e.Get<engine::PrefStore>();
  e.Get<engine::Device>().ShowToast("You earned " + std::to_string(coins) + " money!!");
  // The shop is given the new total, not the gain: with 250 saved and 100 earned it gets 350.
  const int total = prefs.GetInt(PrefKeys::kTotalMoney) + coins;
  if (ShopManager* shop = ShopManager::Instance.Get()) {
    shop->UpdateTotalAmout(total);
  } else {
    // Without the shop on screen the reward is still kept.
    prefs.SetInt(PrefKeys::kTotalMoney, total);
    prefs.Flush();
  }
}

void AdsManager::RewardClaimCoins(int coins) {
  GetEngine().Get<engine::Device>().ShowToast("You earned " + std::to_string(coins) + " money!!");
  // The count feeds only the message above; ClaimMultiplyRewarded takes no amount.
  if (ClaimMoney* claim = ClaimMoney::Instance.Get()) claim->ClaimMultiplyRewarded();
}

}  // namespace game
