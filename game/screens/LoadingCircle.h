#pragma once
// A loading spinner: turns its UI rect about its own z axis at `rotateSpeed`
// degrees per second of scaled time, clockwise on screen for a positive speed,
// so it stands still while the game is paused.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class RectTransform;
}

namespace game {

class LoadingCircle : public engine::Component {
  ENGINE_COMPONENT(LoadingCircle)
 public:
  engine::Ref<engine::RectTransform> rectComponent;
  float rotateSpeed = 200;

  void Start() override;
  void Update() override;

  static void Reflect(engine::TypeBuilder<LoadingCircle>& t);
};

}  // namespace game
