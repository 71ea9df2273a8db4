#pragma once
// On the score hand: a block the rising hand touches starts its animation.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class ScoreBlockAnimation : public engine::Component {
  ENGINE_COMPONENT(ScoreBlockAnimation)
 public:
  static inline engine::Ref<ScoreBlockAnimation> Instance;

  void Awake() override { Instance = this; }
  void OnDestroy() override {
    if (Instance.Get() == this) Instance.Reset();
  }
  void OnTriggerEnter(engine::Collider& other) override;

  void DisableScoreHandCollider();
  void EnableScoreHandCollider();
  void ResetScoreBlocksAnimator();

  static void Reflect(engine::TypeBuilder<ScoreBlockAnimation>& t);

 private:
  void SetHandCollider(bool on);
};

}  // namespace game
