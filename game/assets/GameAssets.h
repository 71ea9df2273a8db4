#pragma once
// The game's meshes and sounds, handed to the engine at start-up.

namespace game {

/// Defines the game's meshes and adds its sounds to the runtime's clips. Call
/// it once before content is loaded or a renderer is set up (the mesh names
/// in content are checked against the defined meshes); a second call changes
/// nothing.
void RegisterGameAssets();

}  // namespace game
