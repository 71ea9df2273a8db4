/*
 * Applies one frame's share of the fixed-speed turn, for example -3.6 degrees for a 0.02 s frame.
 */
#include "game/screens/LoadingRotate.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace game {

void LoadingRotate::Turn() {
  engine::Transform& t = GetTransform();
  const float degrees = -kDegreesPerSecond * GetEngine().clock.deltaTime;
  t.SetLocalRotation(t.LocalRotation() * engine::Quat::AxisAngle({0, 0, 1}, degrees * engine::kDegToRad));
}

}  // namespace game
