#pragma once
// The game's icons, drawn from shapes in code at start-up (no image files):
// the settings gear and the booster art of the shop and the booster buttons.
// Each is registered in the engine's SpriteLibrary under the name an Image's
// `sprite` uses: "gear", "shield", "magnet".

#include "engine/ui/Picture.h"

namespace game {

/// Draws every icon and registers it; drawing happens once per process.
void RegisterGameIcons();

/// The icons, each `size` pixels square (exposed for tests and tools).
engine::Picture DrawGearIcon(int size);
engine::Picture DrawShieldIcon(int size);
engine::Picture DrawMagnetIcon(int size);

}  // namespace game
