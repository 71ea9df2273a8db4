#pragma once
// The rect of a UI element, in canvas pixels, and where it sits in its parent's
// rect. The UI layout (UiSystem, each frame before input is handled and again
// after animation) turns these into the object's Transform:
//
//   anchor point   = parent rect's bottom-left + anchor × parent size
//   localPosition  = anchor point + anchoredPosition          (x and y; z is kept)
//   own rect       = [-pivot × size, (1 - pivot) × size] around that position
//
// so the object's position is its pivot, and its world x, y are canvas pixels
// (the canvas sits at the origin with its rect's bottom-left corner there). The
// parent rect is the canvas for the canvas's children, the parent's
// RectTransform otherwise; a parent without one counts as a zero-size rect at its
// own position. With `stretchWidth` (or `stretchHeight`) the element spans its
// parent's width (height) plus `size.x` (`size.y`), centred on the parent and
// then moved by anchoredPosition; `anchor` is unused on that axis.
//
// Layout owns x and y of localPosition: move UI elements through
// anchoredPosition (animators do), not through the Transform. Scale and
// rotation of the Transform act about the pivot and carry to the children.
//
// Content writes the vectors as [x, y].

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform : public Component {
  ENGINE_COMPONENT(RectTransform)
 public:
  Vec2 size{100, 100};
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  bool stretchWidth = false;
  bool stretchHeight = false;

  static void Reflect(TypeBuilder<RectTransform>& t) {
    t.FIELD(size)
        .FIELD(anchor)
        .FIELD(pivot)
        .FIELD(anchoredPosition)
        .FIELD(stretchWidth)
        .FIELD(stretchHeight);
  }

  /// The rect's size after the last layout (differs from `size` when stretched).
  Vec2 RectSize() const { return rectSize; }
  /// The rect's bottom-left corner in the object's own space.
  Vec2 RectMin() const { return {-pivot.x * rectSize.x, -pivot.y * rectSize.y}; }

  /// Places the element in a parent rect given in the parent's own space
  /// (bottom-left corner and size); writes localPosition only when it changes.
  void Place(Vec2 parentMin, Vec2 parentSize);
  /// Makes this the rect of a canvas: canvas-sized, pivot at the bottom-left, unmoved.
  void FitCanvas(Vec2 canvasSize);

 private:
  Vec2 rectSize{100, 100};
};

}  // namespace engine
