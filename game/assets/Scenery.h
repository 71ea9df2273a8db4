#pragma once
// The candy land around the track: ground or water under it, rails along its
// edges, wafer pillars below, lollipops, wafer hills, cream clouds and sprinkles
// on both sides, and soft round shadows under the stack and the props. It is
// drawn only (the renderer adds it to each frame): no object, no collider and
// no tag, so nothing the run's rules or the scene's dumps see changes. The
// layout follows the level's platform (its length, position and theme tag) and
// is the same on every run.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderFrame.h"

namespace engine {
class MeshLibrary;
}

namespace game {

/// Defines the scenery's meshes (names starting "scenery_") in the engine's mesh
/// library and makes every gathered frame draw the scenery.
void RegisterScenery();

/// A level's platform as the scenery needs it.
struct TrackExtent {
  engine::Vec3 centre;  // of the platform's box
  engine::Vec3 size;    // of the platform's box
  std::string theme;    // the platform's tag
};

/// The scenery's draws around `track`, in world space, with the meshes of
/// `meshes` (a mesh it lacks is left out). The same track gives the same draws.
std::vector<engine::MeshDraw> BuildScenery(const TrackExtent& track,
                                           const engine::MeshLibrary& meshes);

}  // namespace game
