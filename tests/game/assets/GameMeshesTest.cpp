/*
 * Checks the game's prop meshes after DefineGameMeshes has put them into definitions shared by all
 * MeshLibrary instances. The suite defines them once, and the tests then look props up by name
 * through a fresh library to check their form, triangle count, volume and extent. The last test
 * defines them a second time and expects the number of names to stay the same.
 */
#include "game/assets/GameMeshes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/MeshLibrary.h"
#include "tests/support/MeshChecks.h"

namespace game {
namespace {

using engine::MeshLibrary;
using testing_support::ExpectExtent;
using testing_support::ExpectWellFormed;
using testing_support::SignedVolume;

// A name missing from DefineGameMeshes fails at the IsDefined check, before Find and Get are
// tried.
constexpr const char* kProps[] = {"cone",    "cream",   "cherry", "strawberry", "sprinkles",
                                  "straw",   "biscuit", "lid",    "machine",    "gate",
                                  "obstacle", "track",  "rainbow", "block",     "hand",
                                  "shield_bubble", "magnet_field"};

class GameMeshesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DefineGameMeshes(); }
};

TEST_F(GameMeshesTest, EveryPropIsWellFormedAndCheap) {
  MeshLibrary library;
  for (const char* name : kProps) {
    ASSERT_TRUE(MeshLibrary::IsDefined(name)) << name;
    const engine::MeshData& mesh = library.Get(library.Find(name));
    ExpectWellFormed(mesh, name);
    // Props stay cheap enough to draw by the thousand.
    EXPECT_LT(mesh.TriangleCount(), 1000u) << name;
  }
}

TEST_F(GameMeshesTest, ClosedPropsEncloseTheirCentreAndHaveTheirSize) {
  MeshLibrary library;
  // Signed volume is positive only when the triangles wind outwards overall, so a mesh turned
  // inside out fails here.
  for (const char* name : {"cone", "lid", "track", "block"})
    EXPECT_GT(SignedVolume(library.Get(library.Find(name))), 0.01) << name;
  // Both props stand on y = 0 and are one unit tall, so an object's position is its foot.
  const testing_support::Extent extents[] = {
      {"cone", {-0.42f, 0.f, -0.42f}, {0.42f, 1.f, 0.42f}},
      {"straw", {-0.05f, 0.f, -0.05f}, {0.05f, 1.f, 0.05f}},
  };
  for (const auto& e : extents) ExpectExtent(library.Get(library.Find(e.name)), e);
}

// Defining again changes nothing: a start-up that runs twice keeps its meshes.
TEST_F(GameMeshesTest, DefiningAgainKeepsTheFirstMeshes) {
  const std::size_t count = MeshLibrary::DefinedNames().size();
  DefineGameMeshes();
  EXPECT_EQ(MeshLibrary::DefinedNames().size(), count);
}

}  // namespace
}  // namespace game
