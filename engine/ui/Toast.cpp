#include "engine/ui/Toast.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

namespace {
// Canvas pixels at the reference resolution.
constexpr float kFontSize = 40;
constexpr float kPadding = 28;
constexpr float kBottomGap = 220;
// Rough glyph width per font pixel, to size the box without measuring the text.
constexpr float kGlyphWidth = 0.55f;
constexpr Color kBoxColor{0.18f, 0.18f, 0.18f, 0.9f};
}  // namespace

void Toast::Show(std::string newText) {
  text = std::move(newText);
  remaining = kDuration;
}

void Toast::Advance(float realDt) {
  if (remaining <= 0) return;
  remaining = std::max(0.f, remaining - std::max(realDt, 0.f));
  if (remaining == 0) text.clear();
}

const std::string& Toast::Text() const {
  static const std::string none;
  return Visible() ? text : none;
}

float Toast::Alpha() const {
  if (!Visible()) return 0;
  return std::min(1.f, remaining / kFadeTime);
}

void Toast::AppendTo(UiDrawList& list, int screenWidth, int screenHeight) const {
  if (!Visible()) return;
  const Vec2 screen{static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
  // Halfway between matching width and height, so the notice keeps its size on any aspect.
  const float s = Canvas::ScaleFor(screen, Canvas::kReferenceResolution, 0.5f);
  const float alpha = Alpha();
  const float font = kFontSize * s;
  const float width =
      std::min(screen.x * 0.9f, text.size() * font * kGlyphWidth + 2 * kPadding * s);
  const float height = font + 2 * kPadding * s;

  UiDrawItem box;
  box.kind = UiDrawItem::Kind::Rect;
  box.width = width;
  box.height = height;
  box.x = (screen.x - width) * 0.5f;
  box.y = kBottomGap * s;
  box.pivot = {box.x + width * 0.5f, box.y + height * 0.5f};
  box.color = {kBoxColor.r, kBoxColor.g, kBoxColor.b, kBoxColor.a * alpha};
  list.items.push_back(box);

  UiDrawItem label = box;
  label.kind = UiDrawItem::Kind::Text;
  label.text = text;
  label.fontSize = font;
  label.color = {1, 1, 1, alpha};
  list.items.push_back(std::move(label));
}

}  // namespace engine
