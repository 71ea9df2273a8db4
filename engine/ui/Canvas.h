#pragma once
// The root of one UI: its object's Transform sits at the origin, and its rect
// covers the screen in canvas pixels, from (0, 0) at the bottom-left corner to
// CanvasSize() at the top-right. A scaler maps canvas pixels to screen pixels so
// layouts made for the 1080×1920 reference look the same on every portrait
// screen: `matchWidthOrHeight` 0 keeps the reference width, 1 the reference
// height, and values between blend the two in log space. With `expand` the
// scaler instead takes the smaller of the two ratios, so the whole reference
// rect fits inside every screen and only grows in one direction: a layout made
// for the reference is never cut off on a tablet or a landscape window.
//
// Children of the canvas carry RectTransforms (see RectTransform.h); the UI
// system lays them out so every UI object's world x, y is its canvas pixel.
// Canvases are drawn by ascending `sortOrder`, later ones on top; a canvas
// should be a scene root (or under objects that sit at the origin).

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
 public:
  static constexpr Vec2 kReferenceResolution{1080, 1920};

  Vec2 referenceResolution = kReferenceResolution;
  /// 0 = match the reference width, 1 = match its height.
  float matchWidthOrHeight = 0;
  /// Fit the whole reference rect on screen; `matchWidthOrHeight` is then unused.
  bool expand = false;
  /// Draw order among canvases; higher draws on top and is hit first.
  int sortOrder = 0;

  static void Reflect(TypeBuilder<Canvas>& t) {
    t.FIELD(referenceResolution).FIELD(matchWidthOrHeight).FIELD(expand).FIELD(sortOrder);
  }

  /// Screen pixels per canvas pixel for a screen of `screen` pixels.
  float ScaleFactor(Vec2 screen) const;
  /// The canvas rect's size in canvas pixels for a screen of `screen` pixels.
  Vec2 CanvasSize(Vec2 screen) const;
  /// The scaler's rule: exp(lerp(log(w / refW), log(h / refH), match)).
  static float ScaleFor(Vec2 screen, Vec2 reference, float match);
  /// The expanding scaler's rule: min(w / refW, h / refH).
  static float ExpandScaleFor(Vec2 screen, Vec2 reference);

  void Awake() override;
};

}  // namespace engine
