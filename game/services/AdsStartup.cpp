/*
 * Has the ad network, where there is one, report its adapters to the log. It relies on
 * GameStartup::Awake having run, as IsFirstStartup is false until then.
 */
#include "game/services/AdsStartup.h"

#include "engine/core/Engine.h"
#include "engine/sdk/RewardedAds.h"
#include "game/services/GameStartup.h"

namespace game {

void AdsStartup::Start() {
  if (!GameStartup::IsFirstStartup(GetGameObject())) return;
  auto* ads = GetEngine().Find<engine::RewardedAds>();
  if (!ads) return;
  ads->Initialize([](const std::vector<engine::AdapterStatus>& adapters) {
    for (const engine::AdapterStatus& a : adapters)
      engine::Log::Info("Adapter: ", a.name, a.ready ? " is initialized." : " not ready.");
  });
}

}  // namespace game
