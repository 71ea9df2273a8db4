#pragma once
// Initialises the ad network a second time when the start-up object first
// becomes active, and logs each adapter's readiness.

#include "engine/core/Component.h"

namespace game {

class AdsStartup : public engine::Component {
  ENGINE_COMPONENT(AdsStartup)
 public:
  void Start() override;

  static void Reflect(engine::TypeBuilder<AdsStartup>&) {}
};

}  // namespace game
