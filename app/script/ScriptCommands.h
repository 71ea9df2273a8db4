#pragma once
// One line of a driver script applied to a running game:
//   frames N | seconds S | press X Y | move X Y | release | tap X Y | back
//   click /Path/To/Button | call Component.Method [args] | network on|off
//   ads load-ok|load-fail|watch|close-early | dump [what]
//   pref KEY VALUE | until /Path Type.field VALUE [SECONDS] | steps N
// Input lines queue events (screen pixels, origin bottom-left); click, call,
// network and pref act at once; ads says what the scripted ad network does
// next (its notifications reach the game in the next frame); frames, seconds,
// the waits (until, steps) and dump are handed back to the caller, which runs
// frames its own way (headless steps, or a window's frame loop). Blank lines
// and lines starting with # do nothing.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace app {

struct ScriptStep {
  int frames = 0;        // frames to run before the next line
  bool dump = false;     // a dump line
  std::string dumpWhat;  // what it asks for ("", "prefs", "object /Path", ...)
  /// A wait (`until`, `steps`): checked before each frame, frames run while it
  /// is false, at most `frames` of them. Still false then, the line fails with
  /// the text `timeout` gives.
  std::function<bool()> until;
  std::function<std::string()> timeout;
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
  // The tester's lines that read and set state: pref, until, steps.
  static bool IsTesterCommand(const std::string& cmd);
  std::string ApplyTesterCommand(const std::string& line, const std::vector<std::string>& words,
                                 ScriptStep& step);
  std::string Pref(const std::vector<std::string>& words);
  std::string Until(const std::string& line, ScriptStep& step);
  std::string Steps(const std::vector<std::string>& words, ScriptStep& step);

  engine::Runtime& runtime;
  NetworkSwitch network;
};

}  // namespace app
