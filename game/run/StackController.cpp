/*
 * Carries the holder through a level and keeps its cone stack and the run's money. A press starts
 * the run, FixedUpdate moves and steers the holder up to the finish stretch, and at the end point
 * it hands over to the camera and schedules ShowResult; ClaimAmount then adds the money to the
 * stored total. During a run, stackList, count and totalAmount have to change together, since
 * positions, the stopping point and the result are worked out from them. ShowResult destroys the
 * cone holders, so ResetHandPosition must build new ones before the next run.
 */
#include "game/run/StackController.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Saturating.h"
#include "engine/device/Device.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/components/Outline.h"
#include "engine/render/components/TextMesh.h"
#include "engine/render/components/TrailRenderer.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/Tags.h"
#include "game/level/GameplayManager.h"
#include "game/level/LevelManager.h"
#include "game/level/ScoreBlockAnimation.h"
#include "game/run/CameraFollowPlayer.h"
#include "game/run/CollisionDetection.h"
#include "game/screens/SoundManager.h"
#include "game/screens/UIManager.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {
constexpr float kSteerLimit = 1.55f;        // the holder's x stays within ±this
constexpr float kFinishStretch = 30.f;      // the finish stretch starts this far before the platform
constexpr float kFinishSpeed = 8.f;         // forward speed on the finish stretch
constexpr float kCentringSpeed = 5.f;       // sideways return to x = 0 on the finish stretch
constexpr float kConeSpacing = 0.62f;       // distance between stacked cones
constexpr int kPickupVibrationMs = 25;
constexpr float kTopOfScreen = 1.15f;       // presses above height / this do not start a run
constexpr float kObstacleScatter = 0.3f;
constexpr float kFirstPush = 0.5f;
constexpr float kPushStep = 0.3f;
constexpr float kStageCameraDelay = 0.2f;
constexpr float kMoneyAnimationDelay = 0.7f;
constexpr float kClaimCloseDelay = 2.f;
constexpr engine::Color kShieldYellow{1, 0.92f, 0.016f, 1};
constexpr float kShieldOutlineWidth = 5.f;
constexpr float kMagnetReach = 7.f;
}  // namespace

void StackController::Reflect(engine::TypeBuilder<StackController>& t) {
  t.FIELD(finishPoint).FIELD(endPoint).FIELD(rainbowPos).FIELD(helpText).FIELD(stackMoneyText)
      .FIELD(getMoneyText).FIELD(claimTotalMoneyText).FIELD(totalMoneyText).FIELD(claimAmount)
      .FIELD(totalMoney).FIELD(stackList).FIELD(moveGlass).FIELD(initialPos).FIELD(initialSpeed)
      .FIELD(movementSpeed).FIELD(controlSpeed).FIELD(isTouching).FIELD(touchPosX).FIELD(count)
      .FIELD(totalAmount).FIELD(flag).FIELD(isStack).FIELD(isFinishPoint).FIELD(isHighScore)
      .FIELD(moneyCollectAnim).FIELD(moneyBox).FIELD(coneStackTemplate).FIELD(coneStack)
      .FIELD(emptyStackTemplate).FIELD(emptyStack).FIELD(timeToChange).FIELD(timeSinceChanged)
      .FIELD(speed);
  t.Instance(&Instance);
  t.METHOD(InstantiateConeStack).METHOD(GetRainbowZPosition).METHOD(IncreaseCount)
      .METHOD(DestroyConeStack).METHOD(ResetFlagStack).METHOD(AddMoney).METHOD(DeductMoney)
      .METHOD(CheckTotalAmount).METHOD(ShowResult).METHOD(ResetHandPosition).METHOD(ClaimAmount)
      .METHOD(CheckClaimAmount).METHOD(MoneyClaimAnimation).METHOD(CloseClaimPanel)
      .METHOD(ShowShieldEffect).METHOD(HideShieldEffect).METHOD(ChangeShieldColor)
      .METHOD(ShowMagnetEffect);
}

// Seconds between the holder stopping and the result, so that the camera's flight can play first:
// its climb alone starts 2.4 s after the stop. The first matching limit counts, so 3 gives 8 s, 6
// gives 10 s and 50 gives 12 s.
float StackController::ResultDelay(int amount) {
  if (amount >= 50) return 12.f;
  if (amount >= 6) return 10.f;
  if (amount >= 1) return 8.f;
  if (amount == 0) return 5.f;
  return 0.f;
}

// Longer stacks stop earlier because the cones reach out ahead of the holder. With 20 cones the
// last one sits 19 times 0.62, or 11.78, ahead, and the holder stops 16 before the platform.
float StackController::EndPointOffset(int n) {
  if (n <= 5) return -6.f;
  if (n <= 8) return -8.f;
  if (n <= 12) return -11.f;
  if (n <= 16) return -14.f;
  if (n <= 20) return -16.f;
  if (n <= 23) return -17.f;
  return -18.f;
}

void StackController::Start() {
  Instance = this;
  // Physics leaves the holder alone until the first press, which makes the body non-kinematic.
  SetBodyKinematic(true);
  initialPos = GetTransform().Position();
  // The finish stretch overwrites movementSpeed; ShowResult restores it from this copy.
  initialSpeed = movementSpeed;
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  if (!prefs.HasKey(PrefKeys::kHighScore)) prefs.SetInt(PrefKeys::kHighScore, 0);
  // The field's value seeds the pref when there is none yet. This has to come before
  // CheckTotalAmount, which overwrites the field from the pref.
  if (!prefs.HasKey(PrefKeys::kTotalMoney)) prefs.SetInt(PrefKeys::kTotalMoney, totalMoney);
  CheckTotalAmount();
  InstantiateConeStack();
}

void StackController::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

void StackController::InstantiateConeStack() {
  engine::Engine& e = GetEngine();
  GameObject* holder = e.Instantiate(coneStackTemplate, GetTransform().Position(), engine::Quat{},
                                     &GetTransform());
  coneStack = holder;
  // Created without a parent, unlike the cone holder above, so that cones moved into it stay
  // behind while the stack moves on.
  emptyStack = e.Instantiate(emptyStackTemplate);
}

void StackController::GetInput() {
  if (GetEngine().Get<engine::InputState>().GetMouseButton(0)) {
    isTouching = true;
    UIManager* ui = UIManager::Instance.Get();
    bool achievementShown = ui && ui->acievementPanel && ui->acievementPanel->ActiveSelf();
    // Refreshes the finish positions while the button is held, so they follow the current level's
    // platform.
    if (!achievementShown) GetRainbowZPosition();
  } else {
    isTouching = false;
  }
}

float StackController::GetRainbowZPosition() {
  GameObject* platform = GetEngine().scenes.FindWithTag(Tags::kRainbowPlatform);
  if (!platform) return rainbowPos;  // between levels there is no platform; keep the last one
  float z = platform->GetTransform().Position().z;
  rainbowPos = z;
  // For a platform at z 200 this gives a finish point of 170 and an end point of 192. FixedUpdate
  // then replaces the end point by one that depends on the stack, such as 189 for 10 cones.
  finishPoint = z - kFinishStretch;
  endPoint = z - 8.f;
  return z;
}

void StackController::Update() {
  GetInput();
  if (GameplayManager* gm = GameplayManager::Instance.Get()) {
    if (gm->isShield) ChangeShieldColor();
    if (gm->isMagnet) ShowMagnetEffect();
  }
  StartPressCheck();
}

void StackController::StartPressCheck() {
  engine::InputState& in = GetEngine().Get<engine::InputState>();
  if (!in.GetMouseButtonDown(0)) return;
  UIManager* ui = UIManager::Instance.Get();
  if (ui && ui->acievementPanel && ui->acievementPanel->ActiveSelf()) return;
  if (ui && ui->isPopup) return;
  if (in.IsPointerOverUI()) return;
  if (in.TouchCount() > 0) {
    engine::Touch first = in.GetTouch(0);
    // A touch has a finger id of its own, so the pointer test above, made without one, is repeated
    // for the finger.
    if (first.phase == engine::TouchPhase::Began && in.IsPointerOverUI(first.fingerId)) return;
  }
  // The start position must have a negative z. Once the holder has reached 0, presses no longer
  // count as a start.
  if (GetTransform().Position().z >= 0) return;
  // On a screen 1150 high, presses at y 1000 and above are ignored.
  if (in.MousePosition().y >= in.ScreenSize().y / kTopOfScreen) return;

  // Further presses before z reaches 0 skip this block but still repeat the steps after it.
  // FixedUpdate clears the flag at the end point.
  if (!flag) {
    flag = true;
    SetBodyKinematic(false);
    moveGlass = true;
  }
  if (helpText) helpText->SetActive(false);
  SetTrail(true);
  if (GameplayManager* gm = GameplayManager::Instance.Get()) gm->CheckBoostersCount();
}

void StackController::FixedUpdate() {
  if (!moveGlass) return;
  engine::Transform& tr = GetTransform();
  const float dt = GetEngine().clock.fixedDeltaTime;

  Vec3 pos = tr.Position();
  pos.z += movementSpeed * dt;
  tr.SetPosition(pos);

  // Compares with the end point left by the previous step or by GetRainbowZPosition. Clearing
  // moveGlass makes the next step return early, so the hand-over happens once per run, while the
  // rest of this step still executes.
  if (pos.z >= endPoint) {
    flag = false;
    moveGlass = false;
    SetTrail(false);
    SetBodyKinematic(true);
    // Arriving with an empty stack does not raise the level.
    if (count > 0)
      if (LevelManager* lm = LevelManager::Instance.Get()) lm->IncreaseLevelNo();
    // The delay is fixed by the money held at the stop.
    Invoke(&StackController::ShowResult, ResultDelay(totalAmount));
    if (CameraFollowPlayer* cam = CameraFollowPlayer::Instance.Get())
      cam->Invoke(&CameraFollowPlayer::StageCameraMovement, kStageCameraDelay);
  }

  if (pos.z > finishPoint) {
    // The target repeats the current y and z, so only x moves, back to the middle: a step of 0.02
    // s covers 0.1.
    pos = engine::MoveTowards(pos, Vec3{0, pos.y, pos.z}, kCentringSpeed * dt);
    tr.SetPosition(pos);
    // Locks out the steering below until ShowResult clears it.
    isFinishPoint = true;
    movementSpeed = kFinishSpeed;
    if (GameplayManager* gm = GameplayManager::Instance.Get()) {
      // These calls are made on every step of the finish stretch, not once on entering it.
      gm->DeactivateShield();
      gm->DeactivateMagnet();
      gm->SetBoostersButton(false);
    }
    engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
    highScore = prefs.GetInt(PrefKeys::kHighScore);
    // isHighScore holds the write and the flush to a single step instead of one for each step of
    // the stretch.
    if (totalAmount > highScore && !isHighScore) {
      highScore = totalAmount;
      prefs.SetInt(PrefKeys::kHighScore, highScore);
      prefs.Flush();
      isHighScore = true;
    }
  }

  // Worked out on each step because pickups and knock-offs change the count, and with it the
  // stopping point.
  endPoint = rainbowPos + EndPointOffset(count);

  // touchPosX collects the drag without a limit and only the position is clamped. After a drag to
  // 2.0 the holder stays at 1.55 until the drag comes back below that. With no touch the last x is
  // kept.
  if (pos.z <= endPoint && !isFinishPoint) {
    if (isTouching)
      touchPosX += GetEngine().Get<engine::InputState>().GetAxis("Mouse X") * controlSpeed * dt;
    pos.x = std::clamp(touchPosX, -kSteerLimit, kSteerLimit);
    tr.SetPosition(pos);
  }
}

void StackController::SetTrail(bool on) {
  if (GameObject* t = GetEngine().scenes.FindWithTag(Tags::kTrail))
    if (auto* trail = t->GetComponent<engine::TrailRenderer>()) trail->SetEnabled(on);
}

void StackController::SetBodyKinematic(bool kinematic) {
  if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>()) body->isKinematic = kinematic;
}

// The cones hang under the holder and go with it, so the list is emptied as well. count and
// totalAmount are left as they are, because ClaimAmount still needs the money.
void StackController::DestroyConeStack() {
  GetEngine().Destroy(coneStack.Get());
  stackList.clear();
}

// --- The cone stack --------------------------------------------------------

int StackController::ConeValue(GameObject& cone) const { return 1 + CollisionDetection::getChildren(cone); }

void StackController::ShowStackMoney(int value) {
  if (stackMoneyText) stackMoneyText->text = std::to_string(value) + " $";
}

void StackController::OnCollisionEnter(engine::Collider& other) {
  GameObject& cone = other.GetGameObject();
  // isStack turns away further contacts between this pickup and the ResetFlagStack call scheduled
  // below, so one touch cannot add a cone twice.
  if (!cone.CompareTag(Tags::kCone) || isStack) return;
  isStack = true;
  if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayStackSfx();
  engine::Engine& e = GetEngine();
  if (e.Get<engine::PrefStore>().GetInt(PrefKeys::kVibration) == 1)
    e.Get<engine::Device>().Vibrate(kPickupVibrationMs);

  GameObject* holder = coneStack.Get();
  if (holder) {
    engine::Transform& ct = cone.GetTransform();
    Vec3 base = holder->GetTransform().Position();
    float y = ct.Position().y;
    ct.SetParent(&holder->GetTransform(), true);
    // Uses the count from before this pickup: the first cone sits at the holder's own z and the
    // fourth 1.86 ahead. The cone keeps its height and is lined up with the holder's x.
    ct.SetPosition({base.x, y, base.z + static_cast<float>(count) * kConeSpacing});
  }
  stackList.emplace_back(&cone);
  CollisionDetection::JumpCone(cone);
  // The cone has to be in stackList by now, since the shield effect goes through that list.
  if (GameplayManager* gm = GameplayManager::Instance.Get(); gm && gm->isShield) ShowShieldEffect();
  ++count;
  // Decorations already on the cone count too; a cone with nothing attached adds 1.
  AddMoney(ConeValue(cone));
  Invoke(&StackController::ResetFlagStack, 0.001f);
}

void StackController::AddMoney(int amount) {
  // Saturating arithmetic stops at the limit of int, where a plain sum could overflow.
  totalAmount = engine::SaturatingAdd(totalAmount, amount);
  ShowStackMoney(totalAmount);
}

void StackController::DeductMoney(int amount) {
  totalAmount = engine::SaturatingSub(totalAmount, amount);
  ShowStackMoney(totalAmount);
}

// Cuts the stack at the given cone: it and the ones after it in the list, which lie farther ahead,
// move to the lost-cone holder. Hitting the third of 8 cones leaves two on the stack. This relies
// on stackList keeping the order of pickup.
void StackController::RemoveCones(GameObject& cone, const std::string& collisionType) {
  auto it = std::find_if(stackList.begin(), stackList.end(), [&](auto& r) { return r.Get() == &cone; });
  if (it == stackList.end()) {
    // Only cones on the stack can be knocked off; a stray contact changes nothing.
    engine::Log::Info("cone not on the stack: ", cone.name);
    return;
  }
  // Taken as an index because the loops below also need the cones before and after the one that
  // was hit.
  const int i0 = static_cast<int>(it - stackList.begin());
  const int last = static_cast<int>(stackList.size()) - 1;
  GameObject* lost = emptyStack.Get();
  float push = kFirstPush;
  for (int i = i0; i <= last; ++i) {
    GameObject* c = stackList[static_cast<size_t>(i)].Get();
    engine::Log::Info("i ", i);
    if (!c) continue;
    engine::Transform& t = c->GetTransform();
    // Keeping the world position avoids a visible jump when the parent changes. From here on the
    // cone no longer moves with the holder.
    t.SetParent(lost ? &lost->GetTransform() : nullptr, true);
    Vec3 p = t.LocalPosition();
    if (collisionType == Tags::kObstacle) {
      p.x += GetEngine().random.Range(-kObstacleScatter, kObstacleScatter);
      // The push grows from cone to cone, 0.5, then 0.8, then 1.1, so the row spreads out forwards
      // as well as sideways.
      p.z += push;
      push += kPushStep;
    } else if (collisionType == Tags::kPathCut) {
      p.z += kFirstPush;
    }
    t.SetLocalPosition(p);
  }
  // If the last cone was hit, the caller has already deducted its value. Otherwise more than that
  // one cone is gone, so the total is rebuilt from the cones that stay, replacing the caller's
  // deduction.
  if (i0 < last) {
    int sum = 0;
    for (int i = 0; i < i0; ++i)
      if (GameObject* c = stackList[static_cast<size_t>(i)].Get()) sum = engine::SaturatingAdd(sum, ConeValue(*c));
    totalAmount = sum;
    ShowStackMoney(totalAmount);
  }
  stackList.erase(stackList.begin() + i0, stackList.end());
  // The next pickup is placed by count, so it has to match the shortened list or a gap would be
  // left in the row.
  count = static_cast<int>(stackList.size());
  engine::Log::Info("stack list count : ", count);
}

void StackController::CheckTotalAmount() {
  totalMoney = GetEngine().Get<engine::PrefStore>().GetInt(PrefKeys::kTotalMoney);
  if (claimTotalMoneyText) claimTotalMoneyText->text = std::to_string(totalMoney);
  if (totalMoneyText) totalMoneyText->text = std::to_string(totalMoney);
}

// --- Result and claim -------------------------------------------------------

void StackController::ShowResult() {
  // Keeps the run's amount in a field of its own, since ClaimAmount sets totalAmount to 0.
  claimAmount = totalAmount;
  if (UIManager* ui = UIManager::Instance.Get()) ui->ShowClaimPanel();
  if (CameraFollowPlayer* cam = CameraFollowPlayer::Instance.Get()) cam->ResetBoolValues();
  if (ScoreBlockAnimation* sba = ScoreBlockAnimation::Instance.Get()) {
    sba->DisableScoreHandCollider();
    sba->ResetScoreBlocksAnimator();
  }
  if (LevelManager* lm = LevelManager::Instance.Get()) {
    lm->ScoreHandAnimation(false);
    lm->Invoke(&LevelManager::HideStage, 1.f);
  }
  if (GameplayManager* gm = GameplayManager::Instance.Get()) gm->SetBoostersButton(true);
  // Undoes what the finish stretch changed, so that the next run can be steered and starts at its
  // normal speed.
  isFinishPoint = false;
  movementSpeed = initialSpeed;
  DestroyConeStack();
  // Removes the knocked-off cones with their holder; InstantiateConeStack makes a fresh one.
  GetEngine().Destroy(emptyStack.Get());
}

void StackController::ResetHandPosition() {
  GetTransform().SetPosition(initialPos);
  touchPosX = 0;
  SetBodyKinematic(true);
  // After a claim the count is 0, so the label starts at 0 again.
  ShowStackMoney(count);
  // Has to follow the move back, because the new cone holder is placed at the current position.
  InstantiateConeStack();
}

// Adds the run's money to the stored total and starts the closing sequence: the collect animation
// after 0.7 s and the panel's closing after 2 s. With 120 stored and a run worth 35, 155 is
// written and flushed at once, before any animation.
void StackController::ClaimAmount() {
  totalMoney = engine::SaturatingAdd(totalMoney, totalAmount);
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  prefs.SetInt(PrefKeys::kTotalMoney, totalMoney);
  prefs.Flush();
  if (claimTotalMoneyText) claimTotalMoneyText->text = std::to_string(totalMoney);
  count = 0;
  // Cleared once the money is in the total, so another call would add 0. CheckClaimAmount below
  // then shows 0 as the amount left to claim.
  totalAmount = 0;
  if (UIManager* ui = UIManager::Instance.Get()) {
    ui->FadeVideoClaimBtn();
    if (ui->getAmountBtn)
      if (auto* b = ui->getAmountBtn->GetComponent<engine::Button>()) b->interactable = false;
  }
  // The animator is on just for the claim: it has to be enabled before MoneyClaimAnimation sets
  // its trigger, and CloseClaimPanel turns it off again.
  if (moneyBox)
    if (auto* anim = moneyBox->GetComponent<engine::Animator>()) anim->SetEnabled(true);
  Invoke(&StackController::MoneyClaimAnimation, kMoneyAnimationDelay);
  CheckClaimAmount();
  Invoke(&StackController::CloseClaimPanel, kClaimCloseDelay);
}

void StackController::CheckClaimAmount() {
  if (getMoneyText) getMoneyText->text = std::to_string(totalAmount);
}

void StackController::MoneyClaimAnimation() {
  if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayMoneyClaim();
  if (moneyCollectAnim) moneyCollectAnim->SetActive(true);
  if (moneyBox)
    if (auto* anim = moneyBox->GetComponent<engine::Animator>()) anim->SetTrigger("close-box");
}

void StackController::CloseClaimPanel() {
  if (moneyBox)
    if (auto* anim = moneyBox->GetComponent<engine::Animator>()) anim->SetEnabled(false);
  if (moneyCollectAnim) moneyCollectAnim->SetActive(false);
  if (UIManager* ui = UIManager::Instance.Get()) ui->CloseClaimPanel();
  // Comes last, so that the level is updated after the panel has been told to close.
  if (LevelManager* lm = LevelManager::Instance.Get()) lm->UpdateLevel();
}

// --- Booster effects ----------------------------------------------------------

void StackController::ShowShieldEffect() {
  for (auto& ref : stackList) {
    GameObject* cone = ref.Get();
    if (!cone) continue;
    // May be called repeatedly during a shield. A cone that already has an outline keeps its
    // present colour and has it applied again, which takes in decorations added since; a new
    // outline starts yellow.
    if (auto* outline = cone->GetComponent<engine::Outline>()) {
      outline->SetEnabled(true);
      outline->ApplyToRenderers();
      continue;
    }
    auto* outline = cone->AddComponent<engine::Outline>();
    outline->mode = engine::Outline::Mode::OutlineVisible;
    outline->color = kShieldYellow;
    outline->width = kShieldOutlineWidth;
  }
}

void StackController::HideShieldEffect() {
  for (auto& ref : stackList) {
    GameObject* cone = ref.Get();
    if (!cone) continue;
    if (auto* outline = cone->GetComponent<engine::Outline>()) {
      // Has to come before the destruction, while the outline still exists to take itself off the
      // renderers.
      outline->RemoveFromRenderers();
      GetEngine().Destroy(outline);
    }
  }
}

void StackController::ChangeShieldColor() {
  timeSinceChanged += GetEngine().clock.deltaTime;
  if (timeSinceChanged < timeToChange) return;
  engine::Random& random = GetEngine().random;
  // Drawn once per change, so the whole stack shares one colour.
  const engine::Color colour{random.Range(0.f, 1.f), random.Range(0.f, 1.f), random.Range(0.f, 1.f), 1};
  for (auto& ref : stackList)
    if (GameObject* cone = ref.Get())
      if (auto* outline = cone->GetComponent<engine::Outline>()) outline->color = colour;
  // Starts again from 0 and drops any overshoot, so the interval is never shorter than
  // timeToChange.
  timeSinceChanged = 0;
}

bool StackController::IsStacked(const GameObject& cone) const {
  // Stacked cones, and only they, hang under the cone-stack holder: the pickup
  // puts them there and knocking them off moves them out. Cheaper than a
  // search of `stackList` for every cone the magnet finds.
  const GameObject* holder = coneStack.Get();
  const engine::Transform* parent = cone.GetTransform().Parent();
  return holder && parent == &holder->GetTransform();
}

void StackController::ShowMagnetEffect() {
  engine::Engine& e = GetEngine();
  // The pull is a distance per frame scaled by the frame time, so its speed does not depend on the
  // frame rate.
  const float step = speed * e.clock.deltaTime;
  const Vec3 holder = GetTransform().Position();
  for (engine::Collider* shape :
       e.Get<engine::PhysicsWorld>().OverlapSphere(holder, kMagnetReach)) {
    GameObject& o = shape->GetGameObject();
    engine::Transform& t = o.GetTransform();
    const Vec3 p = t.Position();
    // Keeps the cone's own height, so the pull runs level along the track.
    const Vec3 target{holder.x, p.y, holder.z};
    if (!o.CompareTag(Tags::kCone)) continue;
    // Stacked cones lie within reach too; pulling them would ruin their spacing.
    if (IsStacked(o)) continue;
    // Cones level with the holder or behind it are left where they are.
    if (p.z <= holder.z) continue;
    // MoveTowards does not overshoot the holder. The cone joins the stack through OnCollisionEnter
    // when it makes contact.
    t.SetPosition(engine::MoveTowards(p, target, step));
  }
}

}  // namespace game
