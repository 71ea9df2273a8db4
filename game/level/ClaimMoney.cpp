/*
 * Turns the zone under the claim needle into a payout. Entering a zone sets the amount on offer,
 * pressing claim freezes it and asks for a rewarded video after a short delay, and the reward step
 * pays the frozen amount through StackController.
 */
#include "game/level/ClaimMoney.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Saturating.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Text.h"
#include "game/run/StackController.h"
#include "game/services/AdsManager.h"

namespace game {

namespace {
constexpr float kAdDelay = 0.7f;
}

void ClaimMoney::Reflect(engine::TypeBuilder<ClaimMoney>& t) {
  t.FIELD(getAmount).FIELD(claimBy).FIELD(claimByText);
  t.Instance(&Instance);
  t.METHOD(ClaimMoneyRewardVideo).METHOD(ShowClaimRewardAd).METHOD(ClaimMultiplyRewarded);
}

int ClaimMoney::ZoneFactor(const std::string& name) {
  if (name == "col x2 left" || name == "col x2 right") return 2;
  if (name == "col x3 left" || name == "col x3 right") return 3;
  if (name == "col x5") return 5;
  return 0;
}

void ClaimMoney::OnTriggerEnter2D(engine::Collider2D& zone) {
  // Each entry starts again from the run's amount, so factors do not build up: with 50, x2 gives
  // 100 and a following x3 gives 150, not 300.
  StackController* stack = StackController::Instance.Get();
  getAmount = stack ? stack->claimAmount : 0;
  int factor = ZoneFactor(zone.GetGameObject().name);
  if (factor == 0) return;
  getAmount = engine::SaturatingMul(getAmount, factor);
  if (claimByText) claimByText->text = std::to_string(getAmount);
}

void ClaimMoney::ClaimMoneyRewardVideo() {
  // Frozen here because zones entered during the delay or the video still change getAmount.
  claimBy = getAmount;
  Invoke(&ClaimMoney::ShowClaimRewardAd, kAdDelay);
}

void ClaimMoney::ShowClaimRewardAd() {
  if (AdsManager* ads = AdsManager::instance.Get()) ads->UserChoseToWatchAd("CLAIMCOINS");
}

void ClaimMoney::ClaimMultiplyRewarded() {
  StackController* stack = StackController::Instance.Get();
  if (!stack) return;
  // ClaimAmount takes no argument; the sum is handed over in totalAmount, so it must be set first.
  stack->totalAmount = claimBy;
  stack->ClaimAmount();
}

}  // namespace game
