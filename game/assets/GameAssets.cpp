#include "game/assets/GameAssets.h"

#include "engine/platform/runtime/Runtime.h"
#include "game/assets/GameMeshes.h"
#include "game/assets/GameSounds.h"

namespace game {

void RegisterGameAssets() {
  DefineGameMeshes();
  AddGameSounds(engine::Runtime::Clips());
}

}  // namespace game
