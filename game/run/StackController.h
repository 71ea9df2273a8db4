#pragma once
// The holder that carries the stack of cones along the track: how a run
// starts, moves forward and sideways, where it stops, the last stretch before
// the rainbow platform, the cone stack and its money, and the result and claim
// steps that follow the run.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Text;
class TextMesh;
}  // namespace engine

namespace game {

class StackController : public engine::Component {
  ENGINE_COMPONENT(StackController)
 public:
  static inline engine::Ref<StackController> Instance;

  float finishPoint = 0;
  float endPoint = 0;
  float rainbowPos = 0;
  engine::Ref<engine::GameObject> helpText;
  engine::Ref<engine::TextMesh> stackMoneyText;
  engine::Ref<engine::Text> getMoneyText;
  engine::Ref<engine::Text> claimTotalMoneyText;
  engine::Ref<engine::Text> totalMoneyText;
  int claimAmount = 0;
  int totalMoney = 0;
  std::vector<engine::Ref<engine::GameObject>> stackList;
  bool moveGlass = false;
  engine::Vec3 initialPos{};
  float initialSpeed = 0;
  float movementSpeed = 10;
  float controlSpeed = 1;
  bool isTouching = false;
  float touchPosX = 0;
  int count = 0;
  int totalAmount = 0;
  static inline int highScore = 0;
  bool flag = false;
  bool isStack = false;
  bool isFinishPoint = false;
  bool isHighScore = false;
  engine::Ref<engine::GameObject> moneyCollectAnim;
  engine::Ref<engine::GameObject> moneyBox;
  engine::TemplateRef coneStackTemplate;
  engine::Ref<engine::GameObject> coneStack;
  engine::TemplateRef emptyStackTemplate;
  engine::Ref<engine::GameObject> emptyStack;
  float timeToChange = 0.2f;
  float timeSinceChanged = 0;
  float speed = 5;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void OnCollisionEnter(engine::Collider& other) override;

  // Run.
  void InstantiateConeStack();
  void GetInput();
  float GetRainbowZPosition();
  void IncreaseCount() { ++count; }
  void DestroyConeStack();

  // Cone stack.
  void ResetFlagStack() { isStack = false; }
  void AddMoney(int amount);
  void DeductMoney(int amount);
  void RemoveCones(engine::GameObject& cone, const std::string& collisionType);
  void CheckTotalAmount();

  // Result and claim.
  void ShowResult();
  void ResetHandPosition();
  void ClaimAmount();
  void CheckClaimAmount();
  void MoneyClaimAnimation();
  void CloseClaimPanel();

  // Booster effects.
  /// Outlines every stacked cone: new outlines start yellow, existing ones are
  /// switched on and applied again so decorations added since are outlined.
  void ShowShieldEffect();
  /// Takes the outlines off the stacked cones and destroys them.
  void HideShieldEffect();
  /// Gives all stacked cones one new random outline colour every `timeToChange` s.
  void ChangeShieldColor();
  /// Pulls loose cones within reach ahead of the holder toward its line.
  void ShowMagnetEffect();

  /// Result delay after the end point, from the money on the stack.
  static float ResultDelay(int amount);
  /// How far before the rainbow platform a stack of `count` cones stops.
  static float EndPointOffset(int count);

  static void Reflect(engine::TypeBuilder<StackController>& t);

 private:
  void StartPressCheck();
  void SetTrail(bool on);
  void SetBodyKinematic(bool kinematic);
  void ShowStackMoney(int value);
  int ConeValue(engine::GameObject& cone) const;
  bool IsStacked(const engine::GameObject& cone) const;
};

}  // namespace game
