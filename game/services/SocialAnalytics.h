#pragma once
// Starts the social platform's SDK at creation and records an app activation.

#include "engine/core/Component.h"

namespace game {

class SocialAnalytics : public engine::Component {
  ENGINE_COMPONENT(SocialAnalytics)
 public:
  void Awake() override;

  static void Reflect(engine::TypeBuilder<SocialAnalytics>&) {}
};

}  // namespace game
