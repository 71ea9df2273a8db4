#include "game/screens/HomeStatus.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"

namespace game {

void HomeStatus::Reflect(engine::TypeBuilder<HomeStatus>& t) {
  t.FIELD(moneyText).FIELD(levelText).FIELD(bestText).FIELD(shieldText).FIELD(magnetText);
}

void HomeStatus::Start() {
  const engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  auto show = [](engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
  };
  show(moneyText, std::to_string(prefs.GetInt(PrefKeys::kTotalMoney)));
  // Before the first run the level is not stored yet: the game starts at the first.
  show(levelText, "LEVEL " + std::to_string(std::max(prefs.GetInt(PrefKeys::kLevelNo), PrefKeys::kFirstLevel)));
  show(bestText, "BEST RUN " + std::to_string(prefs.GetInt(PrefKeys::kHighScore)));
  // The stocks start at two each until the first run stores them.
  auto stock = [&prefs](const char* key) {
    return std::to_string(prefs.HasKey(key) ? prefs.GetInt(key) : PrefKeys::kFirstBoosterStock);
  };
  show(shieldText, stock(PrefKeys::kTotalShield));
  show(magnetText, stock(PrefKeys::kTotalMagnet));
}

}  // namespace game
