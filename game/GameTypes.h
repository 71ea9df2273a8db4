#pragma once

namespace game {

/// Registers every component type of the game and of the engine modules it
/// uses, so content files can name them.
void RegisterGameTypes();

}  // namespace game
