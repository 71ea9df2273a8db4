#pragma once
// Feeds a driver script (the lines sundae-sim reads) to the game in a window,
// a few lines before each frame, so a screenshot or a demo can show a run in
// progress. `frames N` and `seconds S` (S × 60 frames, as in the driver) let
// that many frames run before the next line; press, move, release, tap and
// back queue input in drawable pixels from the bottom-left corner; click,
// call and network act at once. `dump` lines are skipped: the window has no
// state dumps. Blank lines and lines starting with # are skipped.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace game {

class ScriptPlayer {
 public:
  using NetworkSwitch = std::function<void(bool reachable)>;

  ScriptPlayer(engine::Runtime& runtime, NetworkSwitch network)
      : runtime(runtime), network(std::move(network)) {}

  /// Reads the script; false (logged) if the file cannot be read.
  bool Load(const std::filesystem::path& file);
  /// Runs the lines due before the next frame. False after reporting a bad line
  /// (with its number); the rest of the script is dropped.
  bool BeforeFrame();
  /// Every line has run and its frames have passed.
  bool Finished() const { return next >= lines.size() && waitFrames == 0; }

 private:
  std::string RunLine(const std::string& line);
  std::string Click(const std::string& path);
  std::string Call(const std::string& target, const std::vector<std::string>& args);

  engine::Runtime& runtime;
  NetworkSwitch network;
  std::string name;
  std::vector<std::string> lines;
  size_t next = 0;
  int waitFrames = 0;
};

}  // namespace game
