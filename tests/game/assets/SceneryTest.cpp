/*
 * Builds level 1's scenery from a track's extent and theme and checks the resulting draws: their
 * meshes are well formed and light, the same input gives the same layout, and the track stays
 * clear. The meshes are registered once for the suite, then each test looks names up in its own
 * MeshLibrary, whose ids are what the draws are compared by.
 */
#include "game/assets/Scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/MeshLibrary.h"
#include "tests/support/MeshChecks.h"

namespace game {
namespace {

using engine::MeshLibrary;
using engine::Vec3;

constexpr const char* kMeshes[] = {"scenery_ground",  "scenery_shadow", "scenery_lollipop",
                                   "scenery_hill",    "scenery_cloud",  "scenery_sprinkle",
                                   "scenery_rail",    "scenery_pillar"};

// Level 1's platform.
const TrackExtent kTrack{{0, -0.25f, 52}, {4.4f, 0.5f, 128}, "platform_pink"};

class SceneryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterScenery(); }
  MeshLibrary library;
};

TEST_F(SceneryTest, MeshesAreWellFormedAndCheapToDrawByTheHundred) {
  for (const char* name : kMeshes) {
    ASSERT_TRUE(MeshLibrary::IsDefined(name)) << name;
    const engine::MeshData& mesh = library.Get(library.Find(name));
    testing_support::ExpectWellFormed(mesh, name);
    EXPECT_LT(mesh.TriangleCount(), 1000u) << name;
  }
}

TEST_F(SceneryTest, TheWorldIsTheSameEachTimeAndLeavesTheTrackClear) {
  const auto first = BuildScenery(kTrack, library);
  const auto again = BuildScenery(kTrack, library);
  ASSERT_EQ(first.size(), again.size());
  ASSERT_GT(first.size(), 100u);
  // The comparison is exact, with no tolerance, so any drift in a placement between two builds
  // fails. The size check above keeps again[i] in range.
  for (size_t i = 0; i < first.size(); ++i)
    for (int k = 0; k < 16; ++k) ASSERT_EQ(first[i].model.m[k], again[i].model.m[k]) << i;

  // Nothing stands on the track or over it, where the run's objects are seen:
  // what is above the ground beside it is outside its width, and what is under
  // its width stays below its top.
  const float halfWidth = kTrack.size.x / 2, top = kTrack.centre.y + kTrack.size.y / 2;
  const engine::MeshId rail = library.Find("scenery_rail"), ground = library.Find("scenery_ground");
  for (const engine::MeshDraw& d : first) {
    if (d.mesh == rail || d.mesh == ground) continue;
    // Elements 12 to 14 of the matrix are its translation, so a mesh is judged by where its origin
    // stands, not by its extent.
    const Vec3 at{d.model.m[12], d.model.m[13], d.model.m[14]};
    // For this track top is -0.25 + 0.25 = 0 and halfWidth is 2.2, so a mesh with its origin above
    // y = -2.5 must stand more than 3.2 from the centre line.
    if (at.y > top - 2.5f) EXPECT_GT(std::abs(at.x), halfWidth + 1.f) << d.mesh;
    else if (std::abs(at.x) < halfWidth) EXPECT_LT(at.y, top - 0.5f) << d.mesh;
  }
}

TEST_F(SceneryTest, EachThemeHasItsOwnGroundAndAnUnknownOneStillGetsAWorld) {
  auto groundOf = [&](const std::string& theme) {
    TrackExtent track = kTrack;
    track.theme = theme;
    for (const engine::MeshDraw& d : BuildScenery(track, library))
      if (d.mesh == library.Find("scenery_ground")) return d.color;
    // A fatal assertion needs a function returning void, so the lambda records a failure and
    // returns a default colour instead.
    ADD_FAILURE() << "no ground for " << theme;
    return engine::Color{};
  };
  EXPECT_FALSE(groundOf("platform_pink") == groundOf("platform_blue"));
  EXPECT_FALSE(groundOf("platform_green") == groundOf("platform_orange"));
  EXPECT_EQ(groundOf("no_such_theme"), groundOf("platform_pink"));
}

}  // namespace
}  // namespace game
