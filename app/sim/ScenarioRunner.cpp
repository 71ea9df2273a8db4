/*
 * Plays a script in order: Run() hands each line to RunLine(), which has it parsed into a step,
 * advances the game and prints a dump if the step asks for one. An empty string means success, and
 * the first error ends the script. A changed frameTime stays in force for later lines.
 */
#include "app/sim/ScenarioRunner.h"

#include <istream>
#include <ostream>

#include "engine/core/Log.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/headless/HeadlessRuntime.h"

namespace app {

ScenarioRunner::ScenarioRunner(engine::HeadlessRuntime& runtime, std::ostream& out)
    : runtime(runtime),
      out(out),
      dumper(runtime),
      commands(runtime.GetRuntime(), [&runtime](bool on) { runtime.Device().SetNetwork(on); }),
      frameTime(engine::HeadlessRuntime::kFrameTime) {}

bool ScenarioRunner::Run(std::istream& script, const std::string& name) {
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    std::string error = RunLine(line);
    if (!error.empty()) {
      engine::Log::Error(name, ":", number, ": ", error);
      return false;
    }
  }
  return true;
}

std::string ScenarioRunner::RunLine(const std::string& line) {
  ScriptStep step;
  std::string error = commands.Apply(line, step);
  if (!error.empty()) return error;
  if (step.delta) frameTime = *step.delta;
  // With a checker set, such a line ends here: it advances no frames and writes no dump.
  if (!step.check.empty() && check) return check(step.check);
  if (step.until) {
    // A condition that already holds costs no frames. The test after the loop is needed because
    // the last allowed frame may have met it.
    for (int i = 0; i < step.frames && !step.until(); ++i) runtime.Frames(1, frameTime);
    if (!step.until()) return step.timeout();
  } else {
    runtime.Frames(step.frames, frameTime);
  }
  if (step.dump) {
    // Text the game holds is printed whatever it is: bytes that are not UTF-8 come out as U+FFFD.
    out << dumper.Dump(step.dumpWhat).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
  }
  return {};
}

}  // namespace app
