#pragma once
// The follow camera: keeps its distance along the track from the holder during
// the run, then flies to the score stage and climbs to the height of the run's
// money, and starts the win effect when it arrives.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace game {

class CameraFollowPlayer : public engine::Component {
  ENGINE_COMPONENT(CameraFollowPlayer)
 public:
  static inline engine::Ref<CameraFollowPlayer> Instance;

  engine::Ref<engine::Camera> MainCamera;
  engine::Ref<engine::GameObject> player;
  engine::Vec3 offset{};
  engine::Vec3 TargetPosition{};
  engine::Vec3 initialPosition{};
  engine::Vec3 initialRotation{};
  float speed = 1;
  float score = 0;
  bool camera_follow_hand = true;
  bool iscamera_stage_move = false;
  bool iscamera_score_move = false;
  bool showFx = false;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void StageCameraMovement();
  void ScoreCameraMovement();
  void ResetCamera();
  void ResetBoolValues();

  /// The height the camera climbs to for a run's money.
  static float ScoreHeight(int totalAmount);

  static void Reflect(engine::TypeBuilder<CameraFollowPlayer>& t);

 private:
  void SetHandTrail(bool on);
};

}  // namespace game
