#pragma once
// Command line of sundae, the game in a window.
//   sundae [--content DIR]... [--content-root DIR] [--data-dir DIR] [--screen WxH]
//          [--network on|off] [--script FILE] [--seed N] [--screenshot FILE [--frames N]]
//          [--ad-unit ID] [--test-ad-unit ID] [--ad-load-seconds S] [--ad-fail-rate R]
//          [--ad-seconds S] [--catalogue-host HOST] [--ca-bundle FILE] [--record-urls FILE]
//          [--scene N] [--show-fps] [--package-name ID] [--play-video FILE] [--record FILE]
//   sundae --help

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdk/LocalRewardedAds.h"
#include "game/Settings.h"

namespace game {

struct AppOptions {
  std::filesystem::path contentRoot;            // the game's content/
  std::vector<std::filesystem::path> overlays;  // --content DIR, in order
  std::filesystem::path dataDir;                // empty: SDL's per-user folder
  int windowWidth = 540;                        // portrait by default
  int windowHeight = 960;
  bool network = true;
  std::filesystem::path script;      // driver script fed as input; empty: none
  std::filesystem::path screenshot;  // PNG written after `frames` frames; empty: play
  int frames = 1;
  std::optional<unsigned> seed;
  engine::LocalAdSettings ads;  // the local ad network's behaviour
  std::string adUnit, testAdUnit;  // empty: the defaults of game/Settings
  int scene = 0;                  // 0 the home screen, 1 straight into the game
  bool showFps = false;           // the frame-rate text from the start
  std::string packageName = Settings::kPackageName;
  std::filesystem::path playVideo;  // a clip shown full screen over the game; empty: none
  bool help = false;  // --help: print the usage and stop
  std::string catalogueHost;       // empty: the default of game/Settings
  std::filesystem::path caBundle;  // the only CAs HTTPS trusts; empty: the system's
  std::filesystem::path recordUrls;  // addresses are appended here instead of opened
  // --- replays (app/replay) ---
  std::filesystem::path record;  // the session is written here as a replay; empty: not recorded

  /// Parses argv; returns an error text, or nullopt when the options are usable.
  std::optional<std::string> Parse(int argc, char** argv);
  /// content/ first, then the overlays.
  std::vector<std::filesystem::path> ContentRoots() const;
  /// One line per option, for the usage text.
  static const char* Usage();
};

}  // namespace game
