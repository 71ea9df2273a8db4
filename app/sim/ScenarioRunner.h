#pragma once
// Runs a driver script against a headless game, one line at a time:
//   frames N | seconds S | press X Y | move X Y | release | tap X Y | back
//   click /Path/To/Button | call Component.Method [args] | network on|off
//   dump [instances|prefs|events|object /Path|tag TAG]
// Screen pixels, origin bottom-left. Blank lines and lines starting with # are
// skipped. Dumps are written as one JSON line each.

#include <iosfwd>
#include <string>

#include "app/sim/StateDumper.h"

namespace engine {
class HeadlessRuntime;
}

namespace game {

class ScenarioRunner {
 public:
  ScenarioRunner(engine::HeadlessRuntime& runtime, std::ostream& out)
      : runtime(runtime), out(out), dumper(runtime) {}

  /// Runs every line; returns false after reporting the first bad line (with its number).
  bool Run(std::istream& script, const std::string& name);
  /// Runs one line; returns an error text or empty.
  std::string RunLine(const std::string& line);

 private:
  std::string Call(const std::string& target, const std::vector<std::string>& args);
  std::string Click(const std::string& path);

  engine::HeadlessRuntime& runtime;
  std::ostream& out;
  StateDumper dumper;
};

}  // namespace game
