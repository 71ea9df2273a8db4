/*
 * Looks settings up on every call; the static fallback keeps the returned reference valid
 * afterwards.
 */
#include "game/Settings.h"

#include "engine/core/Engine.h"

namespace game {

const GameSettings& GameSettings::Of(const engine::Engine& engine) {
  static const GameSettings defaults;
  const GameSettings* provided = engine.Find<GameSettings>();
  return provided ? *provided : defaults;
}

}  // namespace game
