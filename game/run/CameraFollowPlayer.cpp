/*
 * Moves the camera through three phases picked by flags: following the player's z in LateUpdate,
 * then gliding to the stage and climbing to the score height in Update. StageCameraMovement ends
 * the following and schedules ScoreCameraMovement, which replaces the target and takes over.
 * StackController triggers the stage phase at the end of a run and calls ResetBoolValues with the
 * result, which returns the camera to following.
 */
#include "game/run/CameraFollowPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/TrailRenderer.h"
#include "game/Tags.h"
#include "game/level/LevelManager.h"
#include "game/run/StackController.h"

namespace game {

using engine::Vec3;

namespace {
constexpr float kStageMoveRate = 0.7f;    // fraction of the way per second toward the stage
constexpr float kScoreMoveDelay = 2.2f;
constexpr float kWinFxDelay = 2.f;
constexpr float kArrivedWithin = 0.5f;
}  // namespace

void CameraFollowPlayer::Reflect(engine::TypeBuilder<CameraFollowPlayer>& t) {
  t.FIELD(MainCamera).FIELD(player).FIELD(offset).FIELD(TargetPosition).FIELD(initialPosition)
      .FIELD(initialRotation).FIELD(speed).FIELD(score).FIELD(camera_follow_hand)
      .FIELD(iscamera_stage_move).FIELD(iscamera_score_move).FIELD(showFx);
  t.Instance(&Instance);
  t.METHOD(StageCameraMovement).METHOD(ScoreCameraMovement).METHOD(ResetCamera).METHOD(ResetBoolValues);
}

// Takes a larger correction off the money in each higher band: 20 gives 18, 50 gives 46, 70 gives
// 60, 100 gives 85 and 115 gives 97. Below 20 and from 140 up the amount itself is the height. The
// height is not monotonic at the band edges: 69 gives 65, but 70 gives 60.
float CameraFollowPlayer::ScoreHeight(int t) {
  if (t >= 20 && t <= 49) return static_cast<float>(t - 2);
  if (t >= 50 && t <= 69) return static_cast<float>(t - 4);
  if (t >= 70 && t <= 99) return static_cast<float>(t - 10);
  if (t >= 100 && t <= 114) return static_cast<float>(t - 15);
  if (t >= 115 && t <= 139) return static_cast<float>(t - 18);
  return static_cast<float>(t);
}

void CameraFollowPlayer::Start() {
  Instance = this;
  engine::Transform& tr = GetTransform();
  if (player) offset = tr.Position() - player->GetTransform().Position();
  initialPosition = tr.Position();
  initialRotation = tr.EulerAngles();
}

void CameraFollowPlayer::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

void CameraFollowPlayer::LateUpdate() {
  if (!camera_follow_hand || !player) return;
  engine::Transform& tr = GetTransform();
  Vec3 p = tr.Position();
  // Only z follows, so the player's sideways steering does not move the camera.
  tr.SetPosition({p.x, p.y, player->GetTransform().Position().z + offset.z});
}

void CameraFollowPlayer::Update() {
  engine::Transform& tr = GetTransform();
  const float dt = GetEngine().clock.deltaTime;
  if (iscamera_stage_move && !iscamera_score_move) {
    // Each frame covers a share of the way that is left, so the camera slows as it gets near: with
    // a frame of 0.02 s it is 1.4 percent.
    tr.SetPosition(engine::Lerp(tr.Position(), TargetPosition, dt * kStageMoveRate));
    return;
  }
  if (!iscamera_stage_move && !iscamera_score_move) return;
  // For a score of 3 or less the camera stays at its height, while the arrival test below still
  // runs.
  if (score > 3) tr.SetPosition(engine::Lerp(tr.Position(), TargetPosition, speed * dt));
  // Only the height is compared, and a camera already above the target counts as arrived. showFx
  // keeps the effect from being scheduled again until ResetBoolValues clears it; a score of 0 gets
  // no effect.
  if (tr.Position().y >= TargetPosition.y - kArrivedWithin && !showFx && score > 0) {
    showFx = true;
    SetHandTrail(false);
    if (LevelManager* lm = LevelManager::Instance.Get()) lm->Invoke(&LevelManager::ShowWinFx, kWinFxDelay);
  }
}

void CameraFollowPlayer::StageCameraMovement() {
  StackController* stack = StackController::Instance.Get();
  float zr = stack ? stack->GetRainbowZPosition() : 0.f;
  Vec3 p = GetTransform().Position();
  TargetPosition = {p.x, p.y - 1, zr - 5};
  camera_follow_hand = false;
  iscamera_stage_move = true;
  Invoke(&CameraFollowPlayer::ScoreCameraMovement, kScoreMoveDelay);
  if (LevelManager* lm = LevelManager::Instance.Get()) lm->SetTargetScoreHandPosition();
}

void CameraFollowPlayer::ScoreCameraMovement() {
  StackController* stack = StackController::Instance.Get();
  score = ScoreHeight(stack ? stack->totalAmount : 0);
  Vec3 p = GetTransform().Position();
  // Keeps the x and z reached so far, so the stage glide ends here even if it was short of its
  // target.
  TargetPosition = {p.x, score, p.z};
  // The stage flag stays set; this flag alone moves Update on to the climb.
  iscamera_score_move = true;
  SetHandTrail(true);
  if (LevelManager* lm = LevelManager::Instance.Get()) lm->isScoreHand_move = true;
}

void CameraFollowPlayer::ResetCamera() {
  GetTransform().SetPosition(initialPosition);
  GetTransform().SetEulerAngles(initialRotation);
}

void CameraFollowPlayer::ResetBoolValues() {
  camera_follow_hand = true;
  iscamera_stage_move = false;
  iscamera_score_move = false;
  showFx = false;
}

void CameraFollowPlayer::SetHandTrail(bool on) {
  if (engine::GameObject* t = GetEngine().scenes.FindWithTag(Tags::kScoreHandTrail))
    if (auto* trail = t->GetComponent<engine::TrailRenderer>()) trail->SetEnabled(on);
}

}  // namespace game
