#pragma once
// Draws one named mesh of the mesh library ("cube", or one a game defined) with a base
// colour at its object's transform. Switching it off hides the mesh.
//
// What the mesh looks like (its name, colour and shaping) is held as one shared,
// counted copy per distinct look, which renderers that look alike point at:
// a stack carries hundreds of thousands of identical cream hats. Renderers
// come from a pool of their own.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Interned.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/components/MeshNames.h"

namespace engine {

class Outline;

struct MeshLook {
  SharedText mesh = "cube";
  Color color{1, 1, 1, 1};
  /// Offset, rotation and scale of the mesh relative to its object, so a mesh
  /// can be shaped without a child object.
  Vec3 offset{};
  Vec3 meshScale{1, 1, 1};
  Vec3 meshRotation{};
};

class MeshRenderer final : public Component, public Pooled<MeshRenderer> {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  MeshRenderer();
  ~MeshRenderer() override;

  const MeshLook& Look() const { return look->first; }
  const std::string& Mesh() const { return Look().mesh; }
  void SetMesh(std::string_view name);
  Color GetColor() const { return Look().color; }
  void SetColor(Color c);
  Vec3 Offset() const { return Look().offset; }
  void SetOffset(Vec3 v);
  Vec3 MeshScale() const { return Look().meshScale; }
  void SetMeshScale(Vec3 v);
  Vec3 MeshRotation() const { return Look().meshRotation; }
  void SetMeshRotation(Vec3 degrees);

  /// A shared look with the number of renderers using it.
  using SharedLook = std::pair<const MeshLook, uint32_t>;

  /// The outline drawn around this mesh, if one was applied (see Outline).
  Ref<Outline> outline;

  static void Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Property("mesh", &MeshRenderer::Mesh, &MeshRenderer::SetMesh)
        .Check([](const FieldValue& v) -> std::string {
          // Content may name only a mesh the library builds.
          const std::string& name = std::get<std::string>(v);
          if (MeshNames::Known(name)) return {};
          return "unknown mesh \"" + name + "\"";
        })
        .Property("color", &MeshRenderer::GetColor, &MeshRenderer::SetColor)
        .Property("offset", &MeshRenderer::Offset, &MeshRenderer::SetOffset)
        .Property("meshScale", &MeshRenderer::MeshScale, &MeshRenderer::SetMeshScale)
        .Property("meshRotation", &MeshRenderer::MeshRotation, &MeshRenderer::SetMeshRotation);
  }

 private:
  /// Points the renderer at the shared copy of `changed`.
  void Become(const MeshLook& changed);
  // This look with one field changed.
  template <class T, class V>
  void Change(T MeshLook::*field, V value) {
    MeshLook l = look->first;
    l.*field = T(value);
    Become(l);
  }
  SharedLook* look;
};

}  // namespace engine
