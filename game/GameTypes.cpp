/*
 * Enters the game's component classes in the engine's type registry, one explicit call per class,
 * so the set and its order are fixed in one place. It has to run before content naming these types
 * is validated or a scene is loaded; the content and script fuzz targets call it from their
 * initialiser for that reason, ahead of the first input.
 */
#include "game/GameTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/level/ClaimMoney.h"
#include "game/level/GameplayManager.h"
#include "game/level/LevelManager.h"
#include "game/level/ScoreBlockAnimation.h"
#include "game/level/ShopManager.h"
#include "game/promo/CrossPromotionAds.h"
#include "game/promo/ShowCrossPromoGames.h"
#include "game/promo/StreamVideo.h"
#include "game/run/CameraFollowPlayer.h"
#include "game/run/CollisionDetection.h"
#include "game/run/StackController.h"
#include "game/screens/FPSUICounter.h"
#include "game/screens/HomeManager.h"
#include "game/screens/HomeStatus.h"
#include "game/screens/LoadingCircle.h"
#include "game/screens/LoadingRotate.h"
#include "game/screens/SoundManager.h"
#include "game/screens/UIManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AdsStartup.h"
#include "game/services/AnalyticsInitialize.h"
#include "game/services/GameStartup.h"
#include "game/services/SocialAnalytics.h"

namespace game {

// A new component class needs both its header included above and a call in this list; deriving
// from Component does not add it here.
void RegisterGameTypes() {
  using engine::RegisterType;
  RegisterType<StackController>();
  RegisterType<CollisionDetection>();
  RegisterType<CameraFollowPlayer>();
  RegisterType<LevelManager>();
  RegisterType<ScoreBlockAnimation>();
  RegisterType<ClaimMoney>();
  RegisterType<GameplayManager>();
  RegisterType<ShopManager>();
  RegisterType<UIManager>();
  RegisterType<SoundManager>();
  RegisterType<HomeManager>();
  RegisterType<HomeStatus>();
  RegisterType<LoadingCircle>();
  RegisterType<LoadingRotate>();
  RegisterType<FPSUICounter>();
  RegisterType<AdsManager>();
  RegisterType<GameStartup>();
  RegisterType<AdsStartup>();
  RegisterType<AnalyticsInitialize>();
  RegisterType<SocialAnalytics>();
  RegisterType<CrossPromotionAds>();
  RegisterType<ShowCrossPromoGames>();
  RegisterType<StreamVideo>();
}

}  // namespace game
