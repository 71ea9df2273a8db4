#pragma once
// A rotator with a fixed speed: half a turn per second of scaled time,
// clockwise on screen, from its first activation on.

#include "engine/core/Component.h"

namespace game {

class LoadingRotate : public engine::Component {
  ENGINE_COMPONENT(LoadingRotate)
 public:
  static constexpr float kDegreesPerSecond = 180;

  void Start() override { Turn(); }
  void Update() override { Turn(); }

  static void Reflect(engine::TypeBuilder<LoadingRotate>&) {}

 private:
  void Turn();
};

}  // namespace game
