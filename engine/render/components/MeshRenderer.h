#pragma once
// Draws one named mesh of the mesh library ("cube", or one a game defined) with a base
// colour at its object's transform. Switching it off hides the mesh. Renderers
// come from a pool of their own and hold the mesh's name as a shared copy: a
// stack carries hundreds of thousands of them.

#include <string>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Interned.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/components/MeshNames.h"

namespace engine {

class Outline;

class MeshRenderer final : public Component, public Pooled<MeshRenderer> {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  SharedText mesh = "cube";
  Color color{1, 1, 1, 1};
  /// Offset, rotation and scale of the mesh relative to its object, so a mesh
  /// can be shaped without a child object.
  Vec3 offset{};
  Vec3 meshScale{1, 1, 1};
  Vec3 meshRotation{};
  /// The outline drawn around this mesh, if one was applied (see Outline).
  Ref<Outline> outline;

  static void Reflect(TypeBuilder<MeshRenderer>& t) {
    t.FIELD(mesh)
        .Check([](const FieldValue& v) -> std::string {
          // Content may name only a mesh the library builds.
          const std::string& name = std::get<std::string>(v);
          if (MeshNames::Known(name)) return {};
          return "unknown mesh \"" + name + "\"";
        })
        .FIELD(color).FIELD(offset).FIELD(meshScale).FIELD(meshRotation);
  }
};

}  // namespace engine
