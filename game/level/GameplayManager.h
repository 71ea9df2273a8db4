#pragma once
// The booster manager of the game scene: the shield and magnet stocks and
// flags, the three buttons of the game screen, and the restart of a level.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class GameplayManager : public engine::Component {
  ENGINE_COMPONENT(GameplayManager)
 public:
  static inline engine::Ref<GameplayManager> Instance;

  int shieldCount = 0;
  int magnetCount = 0;
  bool isShield = false;
  bool isMagnet = false;
  float shieldTime = 4;
  float magnetTime = 2;
  engine::Ref<engine::GameObject> shieldButton;
  engine::Ref<engine::GameObject> magnetButton;
  engine::Ref<engine::GameObject> shopButton;
  engine::Ref<engine::GameObject> shieldCountText;
  engine::Ref<engine::GameObject> magnetCountText;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void CheckBoostersCount();
  void DeactivateShield();
  void DeactivateMagnet();
  void SetBoostersButton(bool flag);
  void RestartLevel();

  static void Reflect(engine::TypeBuilder<GameplayManager>& t);
};

}  // namespace game
