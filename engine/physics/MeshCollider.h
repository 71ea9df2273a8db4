#pragma once
// A convex collider shaped like a named mesh (the hull of its points). The
// points come from a provider that the mesh library installs; without one, or
// for a mesh it does not know, the collider is a unit box and the problem is
// logged once per mesh.

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
  ENGINE_COMPONENT(MeshCollider)
 public:
  using PointProvider = std::function<std::vector<Vec3>(const std::string& mesh)>;

  std::string mesh;

  static void Reflect(TypeBuilder<MeshCollider>& t) {
    ReflectCollider(t);
    t.FIELD(mesh);
  }
  Shape GetShape() const override;

  /// Installs the source of mesh points for all worlds (an empty function removes it).
  /// Colliders enabled afterwards use it; enabled ones keep their shapes.
  static void SetPointProvider(PointProvider provider);
  /// The named mesh's points in mesh space; empty without a provider or for an unknown mesh.
  static std::vector<Vec3> MeshPoints(const std::string& mesh);
  /// Changes whenever the provider is replaced, so caches of points know to refill.
  static unsigned ProviderGeneration();
};

}  // namespace engine
