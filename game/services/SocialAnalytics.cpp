/*
 * Records one app activation per launch, at once if the social SDK is already initialised,
 * otherwise from the callback of the initialisation it starts.
 */
#include "game/services/SocialAnalytics.h"

#include "engine/core/Engine.h"
#include "engine/sdk/Social.h"
#include "game/services/GameStartup.h"

namespace game {

void SocialAnalytics::Awake() {
  if (!GameStartup::IsFirstStartup(GetGameObject())) return;
  engine::Social* social = GetEngine().Find<engine::Social>();
  if (!social) return;
  if (social->IsInitialized()) {
    social->ActivateApp();
  } else {
    social->Initialize([social] { social->ActivateApp(); });
  }
}

}  // namespace game
