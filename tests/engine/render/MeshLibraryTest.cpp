#include "engine/render/MeshLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// Checks the invariants the renderer relies on: indices in range, unit normals,
// no degenerate triangles, and a winding that agrees with the normals (a
// reversed face would be culled and show a hole).
void ExpectWellFormed(const MeshData& mesh, const std::string& name) {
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

TEST(MeshLibraryTest, EveryBuiltinMeshIsWellFormed) {
  MeshLibrary library;
  ASSERT_EQ(library.Count(), static_cast<int>(MeshLibrary::BuiltinNames().size()));
  for (const std::string& name : MeshLibrary::BuiltinNames()) {
    MeshId id = library.Find(name);
    ASSERT_NE(id, kNoMesh) << name;
    EXPECT_EQ(library.Name(id), name);
    ExpectWellFormed(library.Get(id), name);
    // Props stay cheap enough to draw by the thousand.
    EXPECT_LT(library.Get(id).TriangleCount(), 1000u) << name;
  }
}

TEST(MeshLibraryTest, ClosedMeshesEncloseTheirCentre) {
  // For a closed solid, the signed volume from the winding is positive; a
  // solid built inside out gives a negative one.
  MeshLibrary library;
  for (const char* name : {"cube", "sphere", "cylinder", "cone", "lid", "track", "block"}) {
    const MeshData& m = library.Get(library.Find(name));
    double volume = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
           c = m.positions[m.indices[t + 2]];
      volume += Dot(a, Cross(b, c)) / 6.0;
    }
    EXPECT_GT(volume, 0.01) << name;
  }
  const MeshData& cube = library.Get(library.Find("cube"));
  double volume = 0;
  for (size_t t = 0; t < cube.indices.size(); t += 3)
    volume += Dot(cube.positions[cube.indices[t]],
                  Cross(cube.positions[cube.indices[t + 1]], cube.positions[cube.indices[t + 2]])) /
              6.0;
  EXPECT_NEAR(volume, 1.0, 1e-5);
}

// Round shapes are polygons, so their extents may fall a little short.
TEST(MeshLibraryTest, ExtentsMatchTheDocumentedSizes) {
  struct Case {
    const char* name;
    Vec3 min, max;
  };
  const Case cases[] = {
      {"cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cone", {-0.42f, 0.f, -0.42f}, {0.42f, 1.f, 0.42f}},
      {"straw", {-0.05f, 0.f, -0.05f}, {0.05f, 1.f, 0.05f}},
      {"plane", {-0.5f, 0.f, -0.5f}, {0.5f, 0.f, 0.5f}},
      {"quad", {-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 0.f}},
  };
  MeshLibrary library;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 lo, hi;
    library.Get(library.Find(c.name)).Bounds(lo, hi);
    EXPECT_NEAR(lo.x, c.min.x, 0.015f);
    EXPECT_NEAR(lo.y, c.min.y, 0.015f);
    EXPECT_NEAR(lo.z, c.min.z, 0.015f);
    EXPECT_NEAR(hi.x, c.max.x, 0.015f);
    EXPECT_NEAR(hi.y, c.max.y, 0.015f);
    EXPECT_NEAR(hi.z, c.max.z, 0.015f);
  }
}

TEST(MeshLibraryTest, AddedMeshesGetNewIdsAndNamesStayUnique) {
  MeshLibrary library;
  MeshBuilder b;
  b.Box({0, 0, 0}, {2, 1, 1});
  MeshId id = library.Add("wide", b.Take());
  EXPECT_EQ(id, library.Count() - 1);
  EXPECT_EQ(library.Find("wide"), id);
  // Built-in ids are the same in every library.
  EXPECT_EQ(library.Find("cone"), MeshLibrary().Find("cone"));

  testing_support::LogCapture errors;
  MeshBuilder other;
  other.Box({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(library.Add("cone", other.Take()), library.Find("cone"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'cone'"), std::string::npos);
  EXPECT_EQ(library.Get(library.Find("cone")).TriangleCount(),
            MeshLibrary::Build("cone").TriangleCount());
  EXPECT_EQ(library.Find("no such mesh"), kNoMesh);
  EXPECT_TRUE(MeshLibrary::Build("no such mesh").Empty());
}

TEST(MeshBuilderTest, MirroringTransformKeepsFacesOutward) {
  MeshBuilder b;
  b.SetTransform(Mat4::TRS({1, 2, 3}, Quat::AxisAngle({0, 1, 0}, 0.7f), {-1, 2, 0.5f}));
  b.Sphere({0, 0, 0}, 1.f, 8, 10);
  b.Tube({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}}, {0.2f, 0.2f, 0.1f}, 8);
  ExpectWellFormed(b.Take(), "mirrored");
}

}  // namespace
}  // namespace engine
