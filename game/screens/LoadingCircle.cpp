/*
 * Turns the cached UI rect a little each frame, scaled by the frame time so the speed does not
 * depend on the frame rate.
 */
#include "game/screens/LoadingCircle.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace game {

void LoadingCircle::Reflect(engine::TypeBuilder<LoadingCircle>& t) { t.FIELD(rotateSpeed); }

void LoadingCircle::Start() { rectComponent = GetGameObject().GetComponent<engine::RectTransform>(); }

void LoadingCircle::Update() {
  engine::RectTransform* rect = rectComponent.Get();
  if (!rect) return;
  engine::Transform& t = rect->GetTransform();
  // Negative means clockwise: at 200 degrees per second, a 0.02 s frame turns -4 degrees.
  const float degrees = -(rotateSpeed * GetEngine().clock.deltaTime);
  t.SetLocalRotation(t.LocalRotation() * engine::Quat::AxisAngle({0, 0, 1}, degrees * engine::kDegToRad));
}

}  // namespace game
