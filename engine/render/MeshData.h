#pragma once
// Geometry of one mesh as the renderer uploads it: indexed triangles with
// per-vertex normals and optional vertex colours.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      // one per position, unit length
  std::vector<Color> colors;      // empty (all white) or one per position
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from the front
  bool doubleSided = false;       // drawn without back-face culling

  /// Number of triangles.
  size_t TriangleCount() const { return indices.size() / 3; }
  /// True when there is nothing to draw.
  bool Empty() const { return indices.empty(); }

  /// Axis-aligned bounds of the positions; both zero for an empty mesh.
  void Bounds(Vec3& min, Vec3& max) const {
    min = max = positions.empty() ? Vec3{} : positions[0];
    for (const Vec3& p : positions) {
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
  }
};

}  // namespace engine
