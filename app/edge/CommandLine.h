#pragma once
// The apps' command lines, on one parser. Each app is a CommandLine: the
// options both apps take (CommonOptions, defined once here), then its own,
// added with Value and Flag. The usage text is generated from the options
// themselves, one line each under its group's heading; bad options get one
// line of reason, the usage, and exit status 2.
//
//   app::CommandLine line("sundae", "usage: sundae [options]", options);
//   line.Flag("--show-fps", "show the frame rate from the start", options.showFps);
//   if (auto status = line.Parse(argc, argv)) return *status;

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Settings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace app {

/// A whole decimal integer (as strtol reads it) or a finite number; false
/// leaves `out` as it was.
bool ReadInt(const std::string& text, int& out);
bool ReadNumber(const std::string& text, double& out);

/// What both apps read from their command line.
struct CommonOptions {
  std::filesystem::path contentRoot;            // the game's content/
  std::vector<std::filesystem::path> overlays;  // --content DIR, in order
  std::filesystem::path dataDir;                // empty: the app's default
  int screenWidth = 0, screenHeight = 0;        // each app sets its own default
  bool network = true;
  int scene = 0;  // 0 the home screen, 1 straight into the game
  std::optional<unsigned> seed;
  std::string adUnit, testAdUnit;  // empty: the defaults of game/Settings
  std::string packageName = game::Settings::kPackageName;
  std::string catalogueHost;       // empty: the default of game/Settings
  std::filesystem::path caBundle;  // the only CAs HTTPS trusts; empty: the system's

  /// content/ first, then the overlays.
  std::vector<std::filesystem::path> ContentRoots() const;
  /// The game's settings with these options applied.
  game::GameSettings Settings() const;
};

class CommandLine {
 public:
  /// `usage` is the text's first lines ("usage: sundae [options]"). Adds the
  /// common options; the screen size's default is what `common` holds now.
  CommandLine(std::string program, std::string usage, CommonOptions& common);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  /// Options added from here on are listed under `heading`.
  void Group(std::string heading);
  /// An option with one value (or `count` values) in the form `form`. `read`
  /// takes the value(s) and says whether they are usable; when they are not,
  /// or missing, the error is "NAME needs NEEDS".
  void Value(const std::string& name, const std::string& form, const std::string& description,
             const std::string& needs, std::function<bool(const std::string&)> read, bool repeatable = false);
  void Values(const std::string& name, const std::string& form, const std::string& description,
              const std::string& needs, int count, std::function<bool(const std::vector<std::string>&)> read);
  /// An option without a value.
  void Flag(const std::string& name, const std::string& description, bool& on);
  /// One positional argument (the driver's SCRIPT); a second one is `extra`.
  void Positional(const std::string& name, std::filesystem::path& into, std::string extra);
  /// A check over the whole line once every option is read: an error text, or
  /// nothing. The content roots are checked last, by the parser itself.
  void Check(std::function<std::optional<std::string>()> check);
  /// Lines after the options (notes, the exit statuses).
  void Footer(std::string text);
  /// Rewords an option's line where its meaning differs in this app.
  void Describe(const std::string& name, const std::string& description);

  /// Parses argv. Returns the status to exit with — 0 after printing the usage
  /// for --help (to `out`), 2 after printing the reason and the usage for bad
  /// options (to `err`) — or nothing when the app is to run.
  std::optional<int> Parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
  /// The same, without the printing: the error text, or nothing. `help` says
  /// whether --help was asked for.
  std::optional<std::string> Read(int argc, const char* const* argv, bool& help);
  std::string Usage() const;

 private:
  std::string program, usage, footer, heading;
  std::unique_ptr<CLI::App> cli;
  std::map<std::string, std::string> needs;  // option name -> its error when missing
  std::vector<std::function<std::optional<std::string>()>> checks;
  std::string extraPositional;
  bool positional = false;
  CommonOptions& common;
};

}  // namespace app
