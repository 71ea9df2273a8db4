#pragma once
// A track object's reaction to stack items entering its trigger: machines and
// gates decorate, obstacles and path cuts knock cones off. The object's own
// tag says which it is.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class CollisionDetection : public engine::Component {
  ENGINE_COMPONENT(CollisionDetection)
 public:
  static inline engine::Ref<CollisionDetection> Instance;

  engine::TemplateRef creamHatITemplate;
  engine::TemplateRef creamHatSprinkleTemplate;
  engine::TemplateRef cherryTemplate;
  engine::TemplateRef strawberryTemplate;
  engine::TemplateRef strawTemplate;
  engine::TemplateRef biscuitTemplate;
  engine::TemplateRef LIDTemplate;
  engine::TemplateRef obstacleHitFxTemplate;
  int vibrate = 30;
  std::vector<engine::Ref<engine::GameObject>> fallItems;

  void Start() override { Instance = this; }
  void OnDestroy() override {
    if (Instance.Get() == this) Instance.Reset();
  }
  void OnTriggerEnter(engine::Collider& other) override;

  /// Objects attached under `obj` at any depth.
  static int getChildren(engine::GameObject& obj);
  /// A short elastic stretch upward of the object's scale.
  static void JumpCone(engine::GameObject& cone);
  void Vibrate();
  void ShieldEffect();
  void StopFallenItems();

  static void Reflect(engine::TypeBuilder<CollisionDetection>& t);

 private:
  static void counter(engine::GameObject& obj, int& total);
  void Decorate(engine::GameObject& item, const engine::TemplateRef& decoration, engine::Vec3 offset);
  void HitObstacle(engine::GameObject& cone);
  void FallAtPathCut(engine::GameObject& cone);
};

}  // namespace game
