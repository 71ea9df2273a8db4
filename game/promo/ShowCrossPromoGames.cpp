/*
 * Rebuilds the panel's buttons on each enable: the live catalogue object first destroys the tagged
 * old copies, then opens the panel again, an order that keeps new buttons from being removed;
 * without that object nothing happens.
 */
#include "game/promo/ShowCrossPromoGames.h"

#include "engine/core/GameObject.h"
#include "game/promo/CrossPromotionAds.h"

namespace game {

void ShowCrossPromoGames::Reflect(engine::TypeBuilder<ShowCrossPromoGames>& t) {
  t.FIELD(PrototypeButton).FIELD(PrototypeContent).FIELD(PrototypeLoading);
  t.METHOD(QuitApplication);
}

void ShowCrossPromoGames::OnEnable() { StartRoutine(LoadCrossPromotion()); }

engine::Routine ShowCrossPromoGames::LoadCrossPromotion() {
  co_await engine::EndOfFrame{};
  if (CrossPromotionAds* ads = CrossPromotionAds::instance.Get()) {
    ads->DestroyAll();
    ads->Show(&GetGameObject(), PrototypeButton, PrototypeContent.Get(), PrototypeLoading.Get());
  }
}

void ShowCrossPromoGames::QuitApplication() {
  if (CrossPromotionAds* ads = CrossPromotionAds::instance.Get()) ads->QuitApplication();
}

}  // namespace game
