#pragma once
// What the UI asks the renderer to draw in one frame: coloured rects (images)
// and texts, in draw order, back to front. Everything is in screen pixels with
// the origin at the bottom-left corner, so the renderer needs no UI knowledge.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Picture;

/// Where a text sits in its rect.
enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

/// How an image's fill amount cuts it: from the left edge, from the bottom
/// edge, or clockwise around its centre starting at the top.
enum class FillMethod { Horizontal, Vertical, Radial };

struct UiDrawItem {
  enum class Kind { Rect, Text };
  Kind kind = Kind::Rect;

  // The element's unrotated rect: bottom-left corner and size, screen pixels.
  float x = 0, y = 0, width = 0, height = 0;
  /// The point the element turns about, screen pixels.
  Vec2 pivot;
  /// Rotation in degrees, counter-clockwise, about `pivot`.
  float angle = 0;
  Color color;

  // Rects.
  float fillAmount = 1;  // 0..1
  FillMethod fillMethod = FillMethod::Horizontal;
  std::string sprite;  // optional sprite name; empty draws a flat rect
  uint32_t texture = 0;  // a renderer texture to show instead; 0 for none
  std::shared_ptr<const Picture> picture;  // optional run-time picture over the rect

  // Texts.
  std::string text;
  float fontSize = 0;  // screen pixels
  TextAlignment alignment = TextAlignment::MiddleCenter;
};

struct UiDrawList {
  int screenWidth = 0, screenHeight = 0;
  std::vector<UiDrawItem> items;  // back to front
};

}  // namespace engine
