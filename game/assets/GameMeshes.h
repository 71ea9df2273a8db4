#pragma once
// The game's props, built in code with the engine's mesh builder. Sizes are in
// world units; each mesh's extent:
//
//   track, block   unit cube centred on the origin (block has a lighter top)
//   cone           wafer cone, tip at the origin, rim at y = 1 (rim diameter 0.84)
//   cream          soft-serve swirl on y = 0, about 0.75 across and 0.96 high
//   cherry         ball resting on y = 0 (diameter 0.3) with its stem up to y = 0.56
//   strawberry     tip at the origin, 0.48 across and 0.55 high with its leaves
//   sprinkles      coloured bits over a dome on y = 0, 0.8 across and 0.31 high
//   straw          striped, diameter 0.1, y = 0..1
//   biscuit        flat wafer 0.3 x 0.9 x 0.06, y = 0..0.9
//   lid            dome on y = 0, diameter 0.94, 0.53 high with its knob
//   machine        frame over the track: x = -1.65..1.65, y = 0..3.3, z = -0.46..0.46,
//                  nozzle down the middle
//   gate           arch: x = -1.51..1.51 (feet), y = 0..3.45, z = -0.21..0.21
//   obstacle       striped barrier: x = -0.5..0.5, y = 0..0.85, z = -0.06..0.06
//   rainbow        unit box centred, its top striped across x in rainbow colours
//   hand           pointing hand: palm facing +Z, wrist at the origin, the index
//                  finger up to y = 1.02 at x = -0.15, thumb toward -X, the other
//                  fingers curled (about 0.6 across)
//   shield_bubble  see-through dome of radius 1 on y = 0 with a bright foot ring
//   magnet_field   three rings of red and silver arcs on y = 0, radius up to 1.55

namespace game {

/// Defines the meshes above in the engine's mesh library, so every library made
/// afterwards builds them and content may name them. A name defined already
/// keeps its first recipe.
void DefineGameMeshes();

}  // namespace game
