#pragma once
// Draws one named procedural mesh ("cone", "cream", "machine", ...) with a base
// colour at its object's transform. Switching it off hides the mesh.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class MeshRenderer : public Component {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  std::string mesh = "cube";
  Color color{1, 1, 1, 1};
  /// Offset, rotation and scale of the mesh relative to its object, so a mesh
  /// can be shaped without a child object.
  Vec3 offset{};
  Vec3 meshScale{1, 1, 1};
  Vec3 meshRotation{};

  static void Reflect(TypeBuilder<MeshRenderer>& t) {
    t.FIELD(mesh).FIELD(color).FIELD(offset).FIELD(meshScale).FIELD(meshRotation);
  }
};

}  // namespace engine
