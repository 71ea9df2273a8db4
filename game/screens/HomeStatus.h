#pragma once
// What the home screen tells a returning player before they press Play: the
// money balance, the level they will play, their best run and the boosters
// in stock. It only reads the saved state, when the home screen first shows;
// each text is optional.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class HomeStatus : public engine::Component {
  ENGINE_COMPONENT(HomeStatus)
 public:
  engine::Ref<engine::Text> moneyText;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> bestText;
  engine::Ref<engine::Text> shieldText;
  engine::Ref<engine::Text> magnetText;

  void Start() override;

  static void Reflect(engine::TypeBuilder<HomeStatus>& t);
};

}  // namespace game
