/*
 * Plays a loaded script into the game between frames. BeforeFrame applies lines until one asks for
 * frames or sets a condition; `waitFrames` then counts down, either as a plain delay or as the
 * frames left for `waiting` to be met.
 */
#include "app/sundae/ScriptPlayer.h"

#include <fstream>

#include "engine/core/Log.h"

namespace app {

bool ScriptPlayer::Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    engine::Log::Error("sundae: cannot read ", file.string());
    return false;
  }
  name = file.string();
  lines.clear();
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  next = 0;
  waitFrames = 0;
  waiting = {};
  return true;
}

bool ScriptPlayer::BeforeFrame() {
  for (;;) {
    if (waiting.until) {
      if (waiting.until()) {
        waiting = {};
        waitFrames = 0;
      } else if (waitFrames == 0) {
        return Fail(waiting.timeout());
      } else {
        break;  // the wait goes on through this frame
      }
    }
    if (waitFrames > 0 || next >= lines.size()) break;
    number = next + 1;
    ScriptStep step;
    const std::string& line = lines[next++];
    const std::string error = commands.Apply(line, step);
    if (!error.empty()) return Fail(error);
    if (step.acts && onAct) onAct(line);
    waitFrames = step.frames;
    if (step.until) waiting = std::move(step);
  }
  // A step of 3 frames leaves 2 here, so the next line runs on the third call after this one.
  if (waitFrames > 0) --waitFrames;  // this frame is one of them
  return true;
}

bool ScriptPlayer::Fail(const std::string& error) {
  engine::Log::Error(name, ":", number, ": ", error);
  // Skipping to the end makes later calls return true, so the error is reported once.
  next = lines.size();
  waitFrames = 0;
  waiting = {};
  return false;
}

}  // namespace app
