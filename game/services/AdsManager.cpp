#include "game/services/AdsManager.h"

#include "engine/core/GameObject.h"

namespace game {

void AdsManager::Reflect(engine::TypeBuilder<AdsManager>& t) {
  t.Instance(&Instance);
  t.METHOD(UserChoseToWatchAd);
}

void AdsManager::Awake() {
  // A copy brought by a later scene load leaves the first one in place.
  if (Instance && Instance.Get() != this) return;
  Instance = this;
}

void AdsManager::UserChoseToWatchAd(const std::string& rewardType) {
  engine::Log::Info("rewarded video asked for: ", rewardType, "; no ad network is connected");
}

}  // namespace game
