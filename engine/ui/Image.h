#pragma once
// A coloured rect, optionally showing a named sprite (the renderer's "circle"
// and "rounded", or a picture of the SpriteLibrary), filling its object's
// RectTransform rect. `fillAmount` (0..1) shows that part of it, cut as
// `fillMethod` says: "horizontal" (from the left), "vertical" (from the bottom)
// or "radial" (clockwise from the top). Images block the pointer over UI unless
// `raycastTarget` is cleared.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

struct Picture;

class Image : public Component {
  ENGINE_COMPONENT(Image)
 public:
  Color color{1, 1, 1, 1};
  float fillAmount = 1;
  std::string fillMethod = "horizontal";
  std::string sprite;
  bool raycastTarget = true;
  /// A renderer texture shown in the rect instead of the sprite, stretched to
  /// it and tinted by `color` (a video's output, VideoPlayer::Texture); 0 for none.
  /// Set by code, not by content.
  uint32_t texture = 0;
  /// A run-time picture (a downloaded icon) stretched over the whole rect and
  /// tinted by `color`, uploaded by the renderer; `texture` wins when both are
  /// set; null draws the flat rect or sprite. Not a content field.
  std::shared_ptr<const Picture> picture;

  static void Reflect(TypeBuilder<Image>& t);

  /// The fill method as an enum; an unknown name reads as horizontal.
  FillMethod Fill() const;
  /// Parses a fill method name; false for an unknown one.
  static bool ParseFillMethod(std::string_view name, FillMethod& out);
};

}  // namespace engine
