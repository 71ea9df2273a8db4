#include "engine/physics/MeshCollider.h"

namespace engine {

namespace {
// The provider is process-wide: the mesh library installs it once for every
// world, as meshes are static facts of the content.
struct Provider {
  MeshCollider::PointProvider get;
  unsigned generation = 1;
};
Provider& TheProvider() {
  static Provider provider;
  return provider;
}
}  // namespace

Collider::Shape MeshCollider::GetShape() const {
  Shape s;
  s.kind = Shape::Kind::ConvexMesh;
  s.mesh = mesh;
  return s;
}

void MeshCollider::SetPointProvider(PointProvider provider) {
  Provider& p = TheProvider();
  p.get = std::move(provider);
  ++p.generation;
}

std::vector<Vec3> MeshCollider::MeshPoints(const std::string& mesh) {
  const Provider& p = TheProvider();
  return p.get ? p.get(mesh) : std::vector<Vec3>{};
}

unsigned MeshCollider::ProviderGeneration() { return TheProvider().generation; }

}  // namespace engine
