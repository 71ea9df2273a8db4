#pragma once
// Rewarded videos: the one place the game asks for a video and hears of its
// reward. Published in `Instance` wherever a video can be asked for.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class AdsManager : public engine::Component {
  ENGINE_COMPONENT(AdsManager)
 public:
  static inline engine::Ref<AdsManager> Instance;

  void Awake() override;
  void OnDestroy() override {
    if (Instance.Get() == this) Instance.Reset();
  }

  /// Asks for a rewarded video of a reward type ("CLAIMCOINS", "SHIELD", ...).
  /// Without an ad network no video plays and no reward comes.
  void UserChoseToWatchAd(const std::string& rewardType);

  static void Reflect(engine::TypeBuilder<AdsManager>& t);
};

}  // namespace game
