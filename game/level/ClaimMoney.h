#pragma once
// On the claim panel's needle: the multiplier zone the needle last entered
// sets the amount a rewarded video would pay.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class ClaimMoney : public engine::Component {
  ENGINE_COMPONENT(ClaimMoney)
 public:
  static inline engine::Ref<ClaimMoney> Instance;

  int getAmount = 0;
  int claimBy = 0;
  engine::Ref<engine::Text> claimByText;

  void Start() override { Instance = this; }
  void OnDestroy() override {
    if (Instance.Get() == this) Instance.Reset();
  }
  void OnTriggerEnter2D(engine::Collider2D& zone) override;

  void ClaimMoneyRewardVideo();
  void ShowClaimRewardAd();
  void ClaimMultiplyRewarded();

  /// The factor of a zone by its object name; 0 for anything that is not a zone.
  static int ZoneFactor(const std::string& zoneName);

  static void Reflect(engine::TypeBuilder<ClaimMoney>& t);
};

}  // namespace game
