// Fuzzes the driver-script parser against the running game: each input line is
// applied to a headless game scene (input lines queue events, `call` and
// `click` act at once), then one frame runs. Frame counts are read but not run,
// so an input costs about one frame. Every line must be applied or refused with
// an error; nothing may crash the game.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/script/ScriptCommands.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"

namespace {

struct Game {
  engine::HeadlessRuntime sim{{{SUNDAE_CONTENT_DIR}, {}, 1080, 1920, false}};
  app::ScriptCommands commands{sim.GetRuntime(), nullptr};
  Game() { sim.GetRuntime().LoadScene(1); }
};

// Lines beyond this in one input add nothing but time.
constexpr int kMaxLines = 32;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetSink([](engine::LogLevel, const std::string&) {});
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Game* game = new Game();  // one game for the whole run, as the driver has
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  for (int n = 0; n < kMaxLines && std::getline(in, line); ++n) {
    app::ScriptStep step;
    game->commands.Apply(line, step);
  }
  game->sim.Frames(1);
  return 0;
}
