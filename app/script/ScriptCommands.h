#pragma once
// One line of a driver script applied to a running game:
//   frames N | seconds S | press X Y | move X Y | release | tap X Y | back
//   click /Path/To/Button | call Component.Method [args] | network on|off
//   ads load-ok|load-fail|watch|close-early | dump [what]
//   pref KEY VALUE | until /Path Type.field VALUE [SECONDS] | steps N
//   at FRAME | delta S | finger down|move ID X Y | finger up|cancel ID | resize W H
//   digest HASH | state KEY = VALUE
// Input lines queue events (screen pixels, origin bottom-left); click, call,
// network and pref act at once; ads says what the scripted ad network does
// next (its notifications reach the game in the next frame); frames, seconds,
// the waits (until, steps) and dump are handed back to the caller, which runs
// frames its own way (headless steps, or a window's frame loop). Blank lines
// and lines starting with # do nothing.
//
// The lines a replay is written in: `at FRAME` runs frames until FRAME frames
// have run since the start (an error when more already have); `delta S` is
// the frame time of the frames after it (1/60 s until one says otherwise);
// `finger` and `resize` queue the touch and screen events a window saw;
// `digest` and `state` are the recorded game state, handed to the caller,
// which checks them when it verifies (app/replay) and skips them otherwise.

#include <functional>
#include <optional>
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
  /// A `delta` line: the frame time from here on.
  std::optional<float> delta;
  /// A `digest` or `state` line, as written.
  std::string check;
  /// The line acted on the game at once (click, call, pref, network, ads):
  /// a recording keeps it as it stands.
  bool acts = false;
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
  // The lines a recorded window session adds: at, delta, finger, resize.
  std::string ApplyReplayCommand(const std::vector<std::string>& words, ScriptStep& step);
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
