/*
 * Picks a reaction from two tags, this object's own and that of the item entering its trigger.
 * Machines and gates are rows of one table: a match plays the row's sound, adds one to the run's
 * money and hangs a copy of the decoration on the item. Obstacles and path cuts take the cone's
 * value off the money and have StackController cut the stack at that cone. A cone's value is one
 * plus the objects attached under it, so its decorations are lost with it.
 */
#include "game/run/CollisionDetection.h"

#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/tween/TweenSystem.h"
#include "game/PrefKeys.h"
#include "game/Tags.h"
#include "game/level/GameplayManager.h"
#include "game/run/StackController.h"
#include "game/screens/SoundManager.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {
constexpr Vec3 kJumpPunch{0, 0.2f, 0};
constexpr float kJumpTime = 2.f;
constexpr Vec3 kHitFxOffset{0, 0.5f, 0};
constexpr float kFallFreezeDelay = 3.f;

// What each machine and gate does to the item that enters it.
struct Station {
  const char* ownTag;
  const char* itemTag;
  // Members are named by pointer so that one table serves all stations: the sound is called on the
  // current SoundManager, and the template is read from the object that was entered.
  void (SoundManager::*sound)();
  engine::TemplateRef CollisionDetection::*decoration;
  // Added to the item's position along the world axes, so it does not turn with the item.
  Vec3 offset;
};
const Station kStations[] = {
    {Tags::kCreamMachine, Tags::kCone, &SoundManager::PlayIcecreamDrop, &CollisionDetection::creamHatITemplate, {0, 0.97f, 0}},
    {Tags::kCherryMachine, Tags::kCream, &SoundManager::PlayToppingsDrop, &CollisionDetection::cherryTemplate, {0, 0.25f, 0}},
    {Tags::kStrawberryMachine, Tags::kCream, &SoundManager::PlayToppingsDrop, &CollisionDetection::strawberryTemplate, {0, 0.3f, 0}},
    {Tags::kSprinklesMachine, Tags::kCream, &SoundManager::PlaySprinklesDrop, &CollisionDetection::creamHatSprinkleTemplate, {0, 0, 0}},
    {Tags::kStrawGate, Tags::kCream, &SoundManager::PlayToppingsDrop, &CollisionDetection::strawTemplate, {0.17f, 0.3f, 0}},
    {Tags::kBiscuitGate, Tags::kCream, &SoundManager::PlayToppingsDrop, &CollisionDetection::biscuitTemplate, {0.2f, 0.2f, 0}},
    {Tags::kLidMachine, Tags::kCream, &SoundManager::PlayLidCap, &CollisionDetection::LIDTemplate, {0, 0.1f, 0}},
};
}  // namespace

void CollisionDetection::Reflect(engine::TypeBuilder<CollisionDetection>& t) {
  t.FIELD(creamHatITemplate).FIELD(creamHatSprinkleTemplate).FIELD(cherryTemplate)
      .FIELD(strawberryTemplate).FIELD(strawTemplate).FIELD(biscuitTemplate).FIELD(LIDTemplate)
      .FIELD(obstacleHitFxTemplate).FIELD(vibrate).FIELD(fallItems);
  t.METHOD(Vibrate).METHOD(ShieldEffect).METHOD(StopFallenItems);
}

// Counts descendants but not the object itself, which is why callers add 1. A cone with one child
// that has two children of its own gives 3, a value of 4.
int CollisionDetection::getChildren(GameObject& obj) {
  int total = 0;
  counter(obj, total);
  return total;
}

void CollisionDetection::counter(GameObject& obj, int& total) {
  for (engine::Transform* child : obj.GetTransform().Children()) {
    // A destroyed child can still hang in the hierarchy; counting it or what is under it would
    // inflate the cone's value.
    if (child->GetGameObject().IsDestroyed()) continue;
    ++total;
    counter(child->GetGameObject(), total);
  }
}

void CollisionDetection::JumpCone(GameObject& cone) {
  if (auto* tweens = cone.GetEngine().Find<engine::TweenSystem>())
    tweens->PunchScale(cone.GetTransform(), kJumpPunch, kJumpTime);
}

void CollisionDetection::Vibrate() {
  engine::Engine& e = GetEngine();
  // Only a stored value of exactly 1 turns vibration on.
  if (e.Get<engine::PrefStore>().GetInt(PrefKeys::kVibration) == 1)
    e.Get<engine::Device>().Vibrate(vibrate);
}

void CollisionDetection::ShieldEffect() {
  // A decoration added during a shield is outlined with its cone.
  GameplayManager* gm = GameplayManager::Instance.Get();
  if (!gm || !gm->isShield) return;
  if (StackController* stack = StackController::Instance.Get()) stack->ShowShieldEffect();
}

void CollisionDetection::OnTriggerEnter(engine::Collider& other) {
  GameObject& item = other.GetGameObject();
  const std::string& own = GetGameObject().Tag();
  for (const Station& s : kStations) {
    // Both tags must match, so a cream machine passes over an item already tagged as cream, and
    // the other stations pass over a bare cone.
    if (own != s.ownTag || !item.CompareTag(s.itemTag)) continue;
    if (SoundManager* sm = SoundManager::Instance.Get()) (sm->*s.sound)();
    Decorate(item, this->*s.decoration, s.offset);
    return;
  }
  if (own == Tags::kObstacle && item.CompareTag(Tags::kCone)) {
    HitObstacle(item);
    return;
  }
  GameplayManager* gm = GameplayManager::Instance.Get();
  // A missing GameplayManager counts as no shield.
  if (own == Tags::kPathCut && item.CompareTag(Tags::kCone) && !(gm && gm->isShield)) FallAtPathCut(item);
}

void CollisionDetection::Decorate(GameObject& item, const engine::TemplateRef& decoration, Vec3 offset) {
  if (StackController* stack = StackController::Instance.Get()) stack->AddMoney(1);
  engine::Transform& it = item.GetTransform();
  // Parenting the copy to the item makes it travel along and be counted by getChildren.
  GetEngine().Instantiate(decoration, it.Position() + offset, it.Rotation(), &it);
  JumpCone(item);
  Vibrate();
  // Has to follow Instantiate, or the new decoration would not exist yet when the outline is
  // applied again.
  ShieldEffect();
}

void CollisionDetection::HitObstacle(GameObject& cone) {
  if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayObstacleHit();
  GetEngine().Instantiate(obstacleHitFxTemplate, cone.GetTransform().Position() + kHitFxOffset, engine::Quat{});
  cone.SetActive(false);
  StackController* stack = StackController::Instance.Get();
  if (stack) {
    // getChildren does not look at the active state, so the cone just switched off still gives its
    // full value.
    int value = getChildren(cone) + 1;
    // This covers the hit cone alone, which is enough when it is the last: a total of 10 and a
    // value of 3 leave 7. If more cones lie ahead of it, RemoveCones rebuilds the total from those
    // that stay.
    if (stack->totalAmount >= 1) stack->DeductMoney(value);
    stack->RemoveCones(cone, Tags::kObstacle);
  }
  Vibrate();
}

void CollisionDetection::FallAtPathCut(GameObject& cone) {
  auto* body = cone.GetComponent<engine::Rigidbody>();
  if (!body) body = cone.AddComponent<engine::Rigidbody>();
  // Physics has to take over the cone here, as a kinematic body would ignore gravity.
  body->isKinematic = false;
  body->useGravity = true;
  if (auto* mesh = cone.GetComponent<engine::MeshCollider>()) mesh->SetEnabled(false);
  // With the mesh colliders of the cone and its direct children off, contacts through them cannot
  // stop the fall.
  for (engine::Transform* child : cone.GetTransform().Children())
    if (auto* mesh = child->GetGameObject().GetComponent<engine::MeshCollider>()) mesh->SetEnabled(false);
  fallItems.emplace_back(&cone);
  // The call freezes the whole list, not just this cone. If cones fall at 0 s and 1 s, the call at
  // 3 s freezes both, the second after 2 s of falling.
  Invoke(&CollisionDetection::StopFallenItems, kFallFreezeDelay);
  if (StackController* stack = StackController::Instance.Get()) {
    int value = getChildren(cone) + 1;
    if (stack->totalAmount >= 1) stack->DeductMoney(value);
    stack->RemoveCones(cone, Tags::kPathCut);
  }
  Vibrate();
}

void CollisionDetection::StopFallenItems() {
  // Cones destroyed since they fell (with the lost-cone holder or the level) are skipped.
  for (auto& ref : fallItems)
    if (GameObject* c = ref.Get())
      if (auto* body = c->GetComponent<engine::Rigidbody>()) body->isKinematic = true;
}

}  // namespace game
