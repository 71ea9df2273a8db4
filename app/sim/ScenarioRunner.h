#pragma once
// Runs a driver script against a headless game, one line at a time (the
// language is in app/script/ScriptCommands.h); each `dump` writes one JSON line.

#include <functional>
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
  /// Who checks a replay's `state` and `digest` lines (returning an error text
  /// or empty); without one they are skipped.
  void SetCheck(std::function<std::string(const std::string& line)> check) { this->check = std::move(check); }

 private:
  engine::HeadlessRuntime& runtime;
  std::ostream& out;
  StateDumper dumper;
  ScriptCommands commands;
  std::function<std::string(const std::string&)> check;
  float frameTime;  // a replay's `delta` lines change it
};

}  // namespace app
