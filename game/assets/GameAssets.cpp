/*
 * Runs the registrations in order: meshes first, then scenery, then the sounds into the runtime's
 * clips.
 */
#include "game/assets/GameAssets.h"

#include "engine/platform/runtime/Runtime.h"
#include "game/assets/GameMeshes.h"
#include "game/assets/GameSounds.h"
#include "game/assets/Scenery.h"

namespace game {

void RegisterGameAssets() {
  DefineGameMeshes();
  RegisterScenery();
  AddGameSounds(engine::Runtime::Clips());
}

}  // namespace game
