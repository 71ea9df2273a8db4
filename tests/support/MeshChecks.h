#pragma once
// Checks on built meshes shared by the mesh tests.

#include <gtest/gtest.h>

#include <string>

#include "engine/render/MeshData.h"

namespace testing_support {

// Checks the invariants the renderer relies on: indices in range, unit normals,
// no degenerate triangles, and a winding that agrees with the normals (a
// reversed face would be culled and show a hole).
inline void ExpectWellFormed(const engine::MeshData& mesh, const std::string& name) {
  using engine::Vec3;
  SCOPED_TRACE(name);
  ASSERT_FALSE(mesh.Empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
  ASSERT_TRUE(mesh.colors.empty() || mesh.colors.size() == mesh.positions.size());
  for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.positions.size());
  for (const Vec3& n : mesh.normals) ASSERT_NEAR(n.Length(), 1.f, 1e-3f);
  size_t disagreeing = 0;
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    Vec3 a = mesh.positions[mesh.indices[t]];
    Vec3 b = mesh.positions[mesh.indices[t + 1]];
    Vec3 c = mesh.positions[mesh.indices[t + 2]];
    Vec3 face = Cross(b - a, c - a);
    ASSERT_GT(face.Length(), 1e-9f) << "degenerate triangle " << t / 3;
    Vec3 vertexNormals = mesh.normals[mesh.indices[t]] + mesh.normals[mesh.indices[t + 1]] +
                         mesh.normals[mesh.indices[t + 2]];
    if (Dot(face, vertexNormals) <= 0) ++disagreeing;
  }
  EXPECT_EQ(disagreeing, 0u) << "triangles wound against their normals";
}

// The volume enclosed by a mesh's winding: positive for a closed solid, negative
// for one built inside out.
inline double SignedVolume(const engine::MeshData& m) {
  double volume = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    engine::Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                 c = m.positions[m.indices[t + 2]];
    volume += Dot(a, Cross(b, c)) / 6.0;
  }
  return volume;
}

struct Extent {
  const char* name;
  engine::Vec3 min, max;
};

// Round shapes are polygons, so their extents may fall a little short.
inline void ExpectExtent(const engine::MeshData& mesh, const Extent& e) {
  SCOPED_TRACE(e.name);
  engine::Vec3 lo, hi;
  mesh.Bounds(lo, hi);
  EXPECT_NEAR(lo.x, e.min.x, 0.015f);
  EXPECT_NEAR(lo.y, e.min.y, 0.015f);
  EXPECT_NEAR(lo.z, e.min.z, 0.015f);
  EXPECT_NEAR(hi.x, e.max.x, 0.015f);
  EXPECT_NEAR(hi.y, e.max.y, 0.015f);
  EXPECT_NEAR(hi.z, e.max.z, 0.015f);
}

}  // namespace testing_support
