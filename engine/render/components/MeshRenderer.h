#pragma once
// Draws one named procedural mesh ("cone", "cream", "machine", ...) with a base
// colour at its object's transform. Switching it off hides the mesh.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Outline;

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
  /// The outline drawn around this mesh, if one was applied (see Outline).
  Ref<Outline> outline;

  /// The meshes the renderer can build; content naming another is refused.
  static const std::vector<std::string>& MeshNames() {
    static const std::vector<std::string> names = {
        "cube",      "sphere", "cylinder", "cone", "cream",   "cherry", "strawberry",
        "sprinkles", "straw",  "biscuit",  "lid",  "machine", "gate",   "obstacle",
        "track",     "rainbow", "block",   "hand", "plane",   "quad"};
    return names;
  }

  static void Reflect(TypeBuilder<MeshRenderer>& t) {
    t.FIELD(mesh)
        .Check([](const FieldValue& v) -> std::string {
          const auto& names = MeshNames();
          const std::string& name = std::get<std::string>(v);
          if (std::find(names.begin(), names.end(), name) != names.end()) return {};
          return "unknown mesh \"" + name + "\"";
        })
        .FIELD(color).FIELD(offset).FIELD(meshScale).FIELD(meshRotation);
  }
};

}  // namespace engine
