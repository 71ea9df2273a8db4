#pragma once
// Feeds a driver script (the lines sundae-sim reads, app/script/ScriptCommands.h)
// to the game in a window, a few lines before each frame, so a screenshot or a
// demo can show a run in progress. `frames N` and `seconds S` let that many
// frames run before the next line; input is in drawable pixels from the
// bottom-left corner; `until` and `steps` hold the lines after them until they
// are met. `dump` lines are skipped: the window has no state dumps.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/script/ScriptCommands.h"

namespace engine {
class Runtime;
}

namespace app {

class ScriptPlayer {
 public:
  ScriptPlayer(engine::Runtime& runtime, ScriptCommands::NetworkSwitch network)
      : commands(runtime, std::move(network)) {}

  /// Reads the script; false (logged) if the file cannot be read.
  bool Load(const std::filesystem::path& file);
  /// Runs the lines due before the next frame. False after reporting a bad line
  /// (with its number); the rest of the script is dropped.
  bool BeforeFrame();
  /// Every line has run and its frames have passed.
  bool Finished() const { return next >= lines.size() && waitFrames == 0 && !waiting.until; }
  /// Hears each line that acted on the game at once (a replay keeps them).
  void SetOnAct(std::function<void(const std::string& line)> hook) { onAct = std::move(hook); }

 private:
  bool Fail(const std::string& error);

  ScriptCommands commands;
  std::string name;
  std::vector<std::string> lines;
  size_t next = 0;
  size_t number = 0;   // the line being run, for messages
  int waitFrames = 0;
  ScriptStep waiting;  // an `until` or `steps` line still waiting
  std::function<void(const std::string&)> onAct;
};

}  // namespace app
