#pragma once
// Arranges the active children of a UI element in rows of `columns` cells,
// each row centred, the first row at the top of the element's rect. Children
// that come and go at run time (buttons added to a list) find their place in
// the next late update, before the UI is laid out and drawn.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GridLayout : public Component {
  ENGINE_COMPONENT(GridLayout)
 public:
  Vec2 cellSize{200, 200};
  Vec2 spacing{20, 20};
  int columns = 4;

  void LateUpdate() override;

  static void Reflect(TypeBuilder<GridLayout>& t) { t.FIELD(cellSize).FIELD(spacing).FIELD(columns); }
};

}  // namespace engine
