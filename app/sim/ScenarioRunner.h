#pragma once
// Runs a driver script against a headless game, one line at a time (the
// language is in app/script/ScriptCommands.h); each `dump` writes one JSON line.

#include <iosfwd>
#include <string>

#include "app/script/ScriptCommands.h"
#include "app/sim/StateDumper.h"

namespace engine {
class HeadlessRuntime;
}

namespace app {

class ScenarioRunner {
 public:
  ScenarioRunner(engine::HeadlessRuntime& runtime, std::ostream& out);

  /// Runs every line; returns false after reporting the first bad line (with its number).
  bool Run(std::istream& script, const std::string& name);
  /// Runs one line; returns an error text or empty.
  std::string RunLine(const std::string& line);

 private:
  engine::HeadlessRuntime& runtime;
  std::ostream& out;
  StateDumper dumper;
  ScriptCommands commands;
};

}  // namespace app
