#pragma once
// Command line of sundae-sim.
//   sundae-sim [--content DIR]... [--content-root DIR] [--data-dir DIR]
//              [--screen WxH] [--scene N] [--seed N] [--ad-unit ID] [--test-ad-unit ID]
//              [--package-name ID] [--network on|off] [--catalogue-host HOST] [--ca-bundle FILE]
//              [--analytics-dependencies STATUS] SCRIPT
//   sundae-sim --workload M K L
//   sundae-sim --autoplay --level N
//   sundae-sim --help

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/Settings.h"

namespace game {

struct DriverOptions {
  std::filesystem::path contentRoot;             // the game's content/
  std::vector<std::filesystem::path> overlays;   // --content DIR, in order
  std::filesystem::path dataDir;                 // empty: saved state in memory
  int screenWidth = 1080;
  int screenHeight = 1920;
  int scene = 0;  // 0 the home screen, 1 straight into the game
  std::filesystem::path script;
  bool workload = false;
  int workloadM = 0, workloadK = 0, workloadL = 0;
  bool autoplay = false;
  int level = 1;
  std::optional<unsigned> seed;
  std::string adUnit, testAdUnit;  // empty: the defaults of game/Settings
  std::string packageName = Settings::kPackageName;
  bool help = false;  // --help: print the usage and stop
  bool network = true;
  std::string catalogueHost;       // empty: the default of game/Settings
  std::filesystem::path caBundle;  // the only CAs HTTPS trusts; empty: the system's
  /// What the analytics dependency check reports: empty or "Available" for
  /// available, any other name for that failure.
  std::string analyticsDependencies;

  /// Parses argv; returns an error text, or nullopt when the options are usable.
  std::optional<std::string> Parse(int argc, char** argv);
  std::vector<std::filesystem::path> ContentRoots() const;
  /// The usage text, one line per option.
  static const char* Usage();
};

}  // namespace game
