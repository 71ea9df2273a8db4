/*
 * Derives the canvas scale and size from the screen size on each call, caching nothing, so changed
 * fields or a resized screen take effect at the next query.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine {

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
  // A degenerate screen or reference has no meaningful scale; 1 keeps sizes finite.
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.f;
  match = std::clamp(match, 0.f, 1.f);
  const float logWidth = std::log(screen.x / reference.x);
  const float logHeight = std::log(screen.y / reference.y);
  // Twice the reference width at its exact height with match 0.5 gives exp(0.693 / 2), about 1.41,
  // where a plain average gives 1.5.
  return std::exp(logWidth + (logHeight - logWidth) * match);
}

float Canvas::ExpandScaleFor(Vec2 screen, Vec2 reference) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.f;
  return std::min(screen.x / reference.x, screen.y / reference.y);
}

float Canvas::ScaleFactor(Vec2 screen) const {
  if (expand) return ExpandScaleFor(screen, referenceResolution);
  return ScaleFor(screen, referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::CanvasSize(Vec2 screen) const {
  const float s = ScaleFactor(screen);
  // With `expand`, 1536×2048 against 1080×1920 scales by 1.067, giving 1440×1920. A negative side
  // counts as 0.
  return {std::max(screen.x, 0.f) / s, std::max(screen.y, 0.f) / s};
}

void Canvas::Awake() {
  // Without a UiSystem the canvas stays unregistered, silently.
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->AddCanvas(*this);
}

}  // namespace engine
