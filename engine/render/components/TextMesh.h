#pragma once
// A text label standing in the 3D scene (the stack's money, the best-run mark).
// Switching the component off hides the text.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class TextMesh : public Component {
  ENGINE_COMPONENT(TextMesh)
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  float characterSize = 0.5f;  // world height of a line
  /// Turn to face the camera each frame instead of keeping the object's rotation.
  bool billboard = true;

  static void Reflect(TypeBuilder<TextMesh>& t) {
    t.FIELD(text).FIELD(color).FIELD(characterSize).FIELD(billboard);
  }
};

}  // namespace engine
