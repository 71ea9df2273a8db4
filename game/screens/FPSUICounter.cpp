/*
 * Counts its own Update calls against the real-time clock and, when a period ends, turns the count
 * into a whole-number rate for the Text beside it; Start must set the first deadline before Update
 * tests it.
 */
#include "game/screens/FPSUICounter.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace game {

void FPSUICounter::Reflect(engine::TypeBuilder<FPSUICounter>& t) {
  t.FIELD(fpsMeasurePeriod).FIELD(display).FIELD(currentFps);
  // Run-time state of the period in progress, for dumps.
  t.Readout("fpsAccumulator", engine::FieldKind::Int,
            [](const FPSUICounter& f) -> engine::FieldValue { return f.fpsAccumulator; });
  t.Readout("fpsNextPeriod", engine::FieldKind::Float,
            [](const FPSUICounter& f) -> engine::FieldValue { return f.fpsNextPeriod; });
}

void FPSUICounter::Start() {
  fpsNextPeriod = static_cast<float>(GetEngine().clock.realtimeSinceStartup) + fpsMeasurePeriod;
}

void FPSUICounter::Update() {
  ++fpsAccumulator;
  if (!(GetEngine().clock.realtimeSinceStartup > fpsNextPeriod)) return;
  // Divides by the nominal period, not the time that really passed, and drops any fraction: 29
  // frames at 0.5 s give 58. The period must therefore not be zero.
  currentFps = static_cast<int>(static_cast<float>(fpsAccumulator) / fpsMeasurePeriod);
  fpsAccumulator = 0;
  fpsNextPeriod += fpsMeasurePeriod;
  if (auto* text = GetGameObject().GetComponent<engine::Text>()) {
    // Works on a copy so that `display` keeps its {0} for the next period; a text without {0} is
    // shown unchanged.
    std::string shown = display;
    const std::string::size_type at = shown.find("{0}");
    if (at != std::string::npos) shown.replace(at, 3, std::to_string(currentFps));
    text->text = shown;
  }
}

}  // namespace game
