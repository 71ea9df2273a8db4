#include "app/sundae/ScriptPlayer.h"

#include <fstream>

#include "engine/core/Log.h"

namespace game {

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
  return true;
}

bool ScriptPlayer::BeforeFrame() {
  while (waitFrames == 0 && next < lines.size()) {
    const size_t number = next + 1;
    ScriptStep step;
    const std::string error = commands.Apply(lines[next++], step);
    waitFrames = step.frames;
    if (!error.empty()) {
      engine::Log::Error(name, ":", number, ": ", error);
      next = lines.size();
      waitFrames = 0;
      return false;
    }
  }
  if (waitFrames > 0) --waitFrames;  // this frame is one of them
  return true;
}

}  // namespace game
