/*
 * Carries the command line's settings and seed into a runtime the app has built, and reports
 * content or scene failures on stderr as a false result, leaving the exit to the caller.
 */
#include "app/edge/Launch.h"

#include <iostream>

#include "engine/platform/runtime/Runtime.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"
#include "game/screens/HomeManager.h"

namespace app {

Launch::Launch(std::string program, const CommonOptions& options)
    : settings(options.Settings()), program(std::move(program)), seed(options.seed) {
  game::RegisterGameTypes();
  game::RegisterGameAssets();
}

void Launch::Prepare(engine::Runtime& runtime) {
  runtime.engine.Provide<game::GameSettings>(settings);
  // Tests whether a seed was given, not its value, so 0 seeds too; without one the generator is
  // left as it is.
  if (seed) runtime.engine.random.Seed(*seed);
}

bool Launch::ContentIsValid(engine::Runtime& runtime) const {
  const auto errors = runtime.ValidateContent();
  if (errors.empty()) return true;
  std::cerr << program << ": content has " << errors.size() << " error(s); not starting\n";
  return false;
}

bool Launch::FirstScene(engine::Engine& engine, int scene) const {
  if (game::HomeManager::StartInScene(engine, scene)) return true;
  std::cerr << program << ": could not start in scene " << scene << " (see the error above)\n";
  return false;
}

}  // namespace app
