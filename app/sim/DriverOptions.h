#pragma once
// Command line of sundae-sim, the game headless: the options both apps take
// (app/edge/CommandLine.h) and the driver's own. `sundae-sim --help` lists them.
//   sundae-sim [options] SCRIPT
//   sundae-sim [options] --verify REPLAY
//   sundae-sim --workload M K L
//   sundae-sim --autoplay --level N

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/edge/CommandLine.h"

namespace app {

struct DriverOptions : CommonOptions {
  DriverOptions() {
    screenWidth = 1080;
    screenHeight = 1920;
  }
  std::filesystem::path script;
  bool workload = false;
  int workloadM = 0, workloadK = 0, workloadL = 0;
  bool autoplay = false;
  int level = 1;
  bool verify = false;  // --verify: the script is a replay whose digests must all match
  /// What the analytics dependency check reports: empty or "Available" for
  /// available, any other name for that failure.
  std::string analyticsDependencies;

  /// Parses argv: the status to exit with (0 after --help, 2 bad options, the
  /// reason and the usage on `err`), or nothing when the driver is to run.
  std::optional<int> Parse(int argc, char** argv, std::ostream& out, std::ostream& err);
  /// The usage text.
  static std::string Usage();

 private:
  std::unique_ptr<CommandLine> Line();
  std::filesystem::path verifyFile;
};

}  // namespace app
