/*
 * Rewrites the anchor, pivot, size and position of each active child that has a RectTransform,
 * every late update, so values set on those fields elsewhere don't last.
 */
#include "engine/ui/GridLayout.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void GridLayout::LateUpdate() {
  std::vector<RectTransform*> cells;
  for (Transform* c : GetTransform().Children()) {
    GameObject& go = c->GetGameObject();
    if (!go.ActiveSelf()) continue;
    if (auto* rect = go.GetComponent<RectTransform>()) cells.push_back(rect);
  }
  const int perRow = std::max(1, columns);
  const int count = static_cast<int>(cells.size());
  for (int i = 0; i < count; ++i) {
    const int row = i / perRow, col = i % perRow;
    // The last row may be short and is centred by its own count. Five default cells make a row 860
    // wide starting at x -430, then one cell at x -100, y -220.
    const int inRow = std::min(perRow, count - row * perRow);
    const float rowWidth = static_cast<float>(inRow) * cellSize.x + static_cast<float>(inRow - 1) * spacing.x;
    RectTransform& r = *cells[static_cast<size_t>(i)];
    r.anchor = {0.5f, 1.f};
    r.pivot = {0.f, 1.f};
    r.size = cellSize;
    r.anchoredPosition = {-rowWidth / 2 + static_cast<float>(col) * (cellSize.x + spacing.x),
                          -static_cast<float>(row) * (cellSize.y + spacing.y)};
  }
}

}  // namespace engine
