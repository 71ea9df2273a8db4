#pragma once
// A line (or lines) of UI text drawn in its object's RectTransform rect.
// `fontSize` is in canvas pixels; `alignment` is one of "upperLeft",
// "upperCenter", "upperRight", "middleLeft", "middleCenter", "middleRight",
// "lowerLeft", "lowerCenter", "lowerRight". Text does not block the pointer
// unless `raycastTarget` is set.

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Text : public Component {
  ENGINE_COMPONENT(Text)
 public:
  std::string text;
  float fontSize = 36;
  Color color{1, 1, 1, 1};
  std::string alignment = "middleCenter";
  bool raycastTarget = false;

  static void Reflect(TypeBuilder<Text>& t);

  /// The alignment as an enum; an unknown name reads as middle-centre.
  TextAlignment Alignment() const;
  /// Parses an alignment name; false for an unknown one.
  static bool ParseAlignment(std::string_view name, TextAlignment& out);
};

}  // namespace engine
