#pragma once
// Command line of sundae, the game in a window: the options both apps take
// (app/edge/CommandLine.h) and the window's own. `sundae --help` lists them.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/edge/CommandLine.h"
#include "engine/sdk/LocalRewardedAds.h"

namespace app {

struct AppOptions : CommonOptions {
  AppOptions() {
    screenWidth = 540;  // portrait by default
    screenHeight = 960;
  }
  std::filesystem::path script;      // driver script fed as input; empty: none
  std::filesystem::path screenshot;  // PNG written after `frames` frames; empty: play
  int frames = 1;
  engine::LocalAdSettings ads;  // the local ad network's behaviour
  bool showFps = false;         // the frame-rate text from the start
  std::filesystem::path playVideo;   // a clip shown full screen over the game; empty: none
  std::filesystem::path recordUrls;  // addresses are appended here instead of opened
  std::filesystem::path record;     // the session is written here as a replay; empty: not recorded

  /// Parses argv: the status to exit with (0 after --help, 2 bad options, the
  /// reason and the usage on `err`), or nothing when the game is to run.
  std::optional<int> Parse(int argc, char** argv, std::ostream& out, std::ostream& err);
  /// The usage text.
  static std::string Usage();

 private:
  std::unique_ptr<CommandLine> Line();
  bool framesGiven = false;
};

}  // namespace app
