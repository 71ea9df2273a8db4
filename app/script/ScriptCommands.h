#pragma once
// One line of a driver script applied to a running game:
//   frames N | seconds S | press X Y | move X Y | release | tap X Y | back
//   click /Path/To/Button | call Component.Method [args] | network on|off
//   ads load-ok|load-fail|watch|close-early | dump [what]
// Input lines queue events (screen pixels, origin bottom-left); click, call and
// network act at once; ads says what the scripted ad network does next (its
// notifications reach the game in the next frame); frames, seconds and dump are handed back to the caller,
// which runs frames its own way (headless steps, or a window's frame loop).
// Blank lines and lines starting with # do nothing.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace game {

struct ScriptStep {
  int frames = 0;        // frames to run before the next line
  bool dump = false;     // a dump line
  std::string dumpWhat;  // what it asks for ("", "prefs", "object /Path", ...)
};

class ScriptCommands {
 public:
  using NetworkSwitch = std::function<void(bool reachable)>;

  ScriptCommands(engine::Runtime& runtime, NetworkSwitch network)
      : runtime(runtime), network(std::move(network)) {}

  /// Applies one line; returns an error text, or empty when the line is good.
  std::string Apply(const std::string& line, ScriptStep& step);

 private:
  std::string Click(const std::string& path);
  std::string Call(const std::string& target, const std::vector<std::string>& args);
  std::string Ads(const std::string& what);

  engine::Runtime& runtime;
  NetworkSwitch network;
};

}  // namespace game
