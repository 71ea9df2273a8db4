#pragma once
// The start-up both apps share, around the runtime each builds its own way
// (a window and a sound device, or the headless one): the game's types and
// assets (meshes, sounds) registered before any content is read, its settings taken from the command
// line and provided to the game, the random numbers seeded, the content
// checked, and the first scene built. Errors are one line on stderr, named
// after the program.
//
//   app::Launch launch("sundae-sim", options);   // before the runtime
//   ... build the runtime ...
//   launch.Prepare(runtime);                     // settings, seed
//   if (!launch.ContentIsValid(runtime)) return 1;
//   if (!launch.FirstScene(runtime.engine, options.scene)) return 1;

#include <optional>
#include <string>

#include "app/edge/CommandLine.h"
#include "game/Settings.h"

namespace engine {
class Engine;
class Runtime;
}  // namespace engine

namespace app {

class Launch {
 public:
  /// Registers the game's types and assets; the settings are the options' (see
  /// CommonOptions::Settings), for the app to adjust before Prepare.
  Launch(std::string program, const CommonOptions& options);
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  /// What the game reads of its configuration; provided to it by Prepare, so
  /// it must outlive the runtime.
  game::GameSettings settings;

  /// Provides the settings to the runtime's engine and seeds its random numbers.
  void Prepare(engine::Runtime& runtime);
  /// False, with the number of errors said, when the content has errors.
  bool ContentIsValid(engine::Runtime& runtime) const;
  /// Builds scene `scene` (0 the home screen, 1 the game) as the first one;
  /// false, said why, when it cannot be built.
  bool FirstScene(engine::Engine& engine, int scene) const;
  /// The seed given on the command line, if any.
  const std::optional<unsigned>& Seed() const { return seed; }

 private:
  std::string program;
  std::optional<unsigned> seed;
};

}  // namespace app
