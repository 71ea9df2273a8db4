#pragma once
// A perspective camera. The first active camera marked `main` draws the scene.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Camera : public Component {
  ENGINE_COMPONENT(Camera)
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 500.f;
  bool main = true;

  static void Reflect(TypeBuilder<Camera>& t) { t.FIELD(fieldOfView).FIELD(nearClip).FIELD(farClip).FIELD(main); }
};

}  // namespace engine
