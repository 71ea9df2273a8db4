#include "engine/ui/RectTransform.h"

#include "engine/core/Transform.h"

namespace engine {

namespace {
// One axis of the layout: the rect's extent and the pivot's position.
void PlaceAxis(float parentMin, float parentSize, float size, float anchor, float pivot,
               float offset, bool stretch, float& outSize, float& outPos) {
  if (stretch) {
    outSize = parentSize + size;
    const float min = parentMin - size * 0.5f;
    outPos = min + pivot * outSize + offset;
  } else {
    outSize = size;
    outPos = parentMin + anchor * parentSize + offset;
  }
}
}  // namespace

void RectTransform::Place(Vec2 parentMin, Vec2 parentSize) {
  float x, y;
  PlaceAxis(parentMin.x, parentSize.x, size.x, anchor.x, pivot.x, anchoredPosition.x, stretchWidth,
            rectSize.x, x);
  PlaceAxis(parentMin.y, parentSize.y, size.y, anchor.y, pivot.y, anchoredPosition.y, stretchHeight,
            rectSize.y, y);
  Transform& t = GetTransform();
  Vec3 local = t.LocalPosition();
  // Writing only on change keeps still UI from marking transforms moved every frame.
  if (local.x != x || local.y != y) t.SetLocalPosition({x, y, local.z});
}

void RectTransform::FitCanvas(Vec2 canvasSize) {
  pivot = {0, 0};
  size = canvasSize;
  rectSize = canvasSize;
}

}  // namespace engine
