/*
 * Checks the mesh table and the geometry behind it. Recipes are registered by name through static
 * calls and shared by the whole process, while each library holds its own meshes and hands out ids
 * in the order they arrive. A library takes in the recipes known when it is made, and later ones
 * only through Update. The last test leaves the libraries aside and checks the builder's output
 * under a mirroring transform.
 */
#include "engine/render/MeshLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/components/MeshNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MeshChecks.h"

namespace engine {
namespace {

using testing_support::ExpectExtent;
using testing_support::ExpectWellFormed;
using testing_support::SignedVolume;

// Sizes are full edge lengths, not half extents: {3, 0.2, 1} spans 3 along x.
MeshData Box(Vec3 size) {
  MeshBuilder b;
  b.Box({0, 0, 0}, size);
  return b.Take();
}

TEST(MeshLibraryTest, GenericMeshesAreWellFormedClosedAndOfTheirSize) {
  MeshLibrary library;
  ASSERT_EQ(library.Count(), static_cast<int>(MeshLibrary::DefinedNames().size()));
  for (const std::string& name : {"cube", "sphere", "cylinder", "plane", "quad"}) {
    MeshId id = library.Find(name);
    ASSERT_NE(id, kNoMesh) << name;
    EXPECT_EQ(library.Name(id), name);
    ExpectWellFormed(library.Get(id), name);
  }
  // Plane and quad are flat and enclose no volume, so only the solids are measured; a positive
  // result also means their triangles wind outward.
  for (const char* name : {"cube", "sphere", "cylinder"})
    EXPECT_GT(SignedVolume(library.Get(library.Find(name))), 0.01) << name;
  EXPECT_NEAR(SignedVolume(library.Get(library.Find("cube"))), 1.0, 1e-5);
  const testing_support::Extent extents[] = {
      {"cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"plane", {-0.5f, 0.f, -0.5f}, {0.5f, 0.f, 0.5f}},
      {"quad", {-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 0.f}},
  };
  for (const auto& e : extents) ExpectExtent(library.Get(library.Find(e.name)), e);
}

TEST(MeshLibraryTest, AddedMeshesGetNewIdsAndNamesStayUnique) {
  MeshLibrary library;
  MeshId id = library.Add("wide", Box({2, 1, 1}));
  EXPECT_EQ(id, library.Count() - 1);
  EXPECT_EQ(library.Find("wide"), id);
  // Defined ids are the same in every library.
  EXPECT_EQ(library.Find("sphere"), MeshLibrary().Find("sphere"));

  testing_support::LogCapture errors;
  // Adding under a taken name returns the existing id, logs one error naming it and keeps the old
  // mesh, hence the triangle count still matches the sphere recipe.
  EXPECT_EQ(library.Add("sphere", Box({1, 1, 1})), library.Find("sphere"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'sphere'"), std::string::npos);
  EXPECT_EQ(library.Get(library.Find("sphere")).TriangleCount(),
            MeshLibrary::Build("sphere").TriangleCount());
  EXPECT_EQ(library.Find("no such mesh"), kNoMesh);
  EXPECT_TRUE(MeshLibrary::Build("no such mesh").Empty());
}

// A game defines its meshes once; libraries made before pick them up when
// brought up to date, and a name keeps its first recipe.
TEST(MeshLibraryTest, DefinedMeshesReachEveryLibrary) {
  MeshLibrary before;
  const int generic = before.Count();
  EXPECT_FALSE(MeshLibrary::IsDefined("slab"));
  EXPECT_FALSE(MeshNames::Known("slab"));
  // Nothing here removes a definition, so "slab" stays known to every library made later in this
  // process.
  EXPECT_TRUE(MeshLibrary::Define("slab", [] { return Box({3, 0.2f, 1}); }));
  EXPECT_FALSE(MeshLibrary::Define("slab", [] { return Box({1, 1, 1}); }));
  EXPECT_FALSE(MeshLibrary::Define("cube", [] { return Box({2, 2, 2}); }));
  EXPECT_FALSE(MeshLibrary::Define("", [] { return Box({1, 1, 1}); }));
  // An empty recipe is refused even though its name is free.
  EXPECT_FALSE(MeshLibrary::Define("hollow", {}));
  EXPECT_TRUE(MeshLibrary::IsDefined("slab"));
  EXPECT_TRUE(MeshNames::Known("slab")) << "content may name it";
  EXPECT_EQ(MeshLibrary::DefinedNames().back(), "slab");

  EXPECT_EQ(before.Find("slab"), kNoMesh);
  before.Update();
  MeshLibrary after;
  // Ids start at 0, so the first mesh added after the generic ones gets the old count as its id.
  EXPECT_EQ(before.Find("slab"), generic);
  EXPECT_EQ(after.Find("slab"), generic);
  Vec3 lo, hi;
  after.Get(after.Find("slab")).Bounds(lo, hi);
  // A width of 3 proves the first recipe won; the refused one would give 1.
  EXPECT_FLOAT_EQ(hi.x - lo.x, 3.f);
  after.Get(after.Find("cube")).Bounds(lo, hi);
  EXPECT_FLOAT_EQ(hi.x - lo.x, 1.f);
  // A repeated Update must not add "slab" twice.
  before.Update();
  EXPECT_EQ(before.Count(), after.Count());
}

TEST(MeshBuilderTest, MirroringTransformKeepsFacesOutward) {
  MeshBuilder b;
  // The scale factors multiply to -1 * 2 * 0.5 = -1, and a negative product reverses triangle
  // winding, which the builder has to make up for.
  b.SetTransform(Mat4::TRS({1, 2, 3}, Quat::AxisAngle({0, 1, 0}, 0.7f), {-1, 2, 0.5f}));
  b.Sphere({0, 0, 0}, 1.f, 8, 10);
  b.Tube({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}}, {0.2f, 0.2f, 0.1f}, 8);
  ExpectWellFormed(b.Take(), "mirrored");
}

}  // namespace
}  // namespace engine
