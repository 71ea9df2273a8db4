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
  /// Where the text's centre sits in the object's local space, so a label can
  /// stand beside what its object draws (a score block's number on its left half).
  Vec3 offset{};

  static void Reflect(TypeBuilder<TextMesh>& t) {
    t.FIELD(text).FIELD(color).FIELD(characterSize).FIELD(billboard).FIELD(offset);
  }
};

}  // namespace engine
