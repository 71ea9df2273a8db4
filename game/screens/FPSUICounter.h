#pragma once
// Shows the frame rate in the Text on its object: frames counted over periods
// of `fpsMeasurePeriod` seconds of real time, so it keeps measuring while the
// game is paused. A period is advanced from its own end, not from the present,
// so periods do not drift; after a stall it closes one period per frame until
// it has caught up, and the text briefly shows a very low rate.

#include <string>

#include "engine/core/Component.h"

namespace game {

class FPSUICounter : public engine::Component {
  ENGINE_COMPONENT(FPSUICounter)
 public:
  float fpsMeasurePeriod = 0.5f;
  int fpsAccumulator = 0;
  float fpsNextPeriod = 0;
  int currentFps = 0;
  /// The shown text; {0} stands for the rate.
  std::string display = "{0} FPS";

  void Start() override;
  void Update() override;

  static void Reflect(engine::TypeBuilder<FPSUICounter>& t);
};

}  // namespace game
