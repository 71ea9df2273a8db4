#include "app/sim/ScenarioRunner.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/ui/Button.h"

namespace game {

namespace {
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

bool Number(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return !s.empty() && *end == 0;
}
}  // namespace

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
  std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return {};
  const std::string& cmd = w[0];
  engine::InputState& in = runtime.Input();
  float x = 0, y = 0;
  auto twoNumbers = [&]() { return w.size() == 3 && Number(w[1], x) && Number(w[2], y); };

  if (cmd == "frames" || cmd == "seconds") {
    float n = 0;
    if (w.size() != 2 || !Number(w[1], n) || n < 0) return cmd + " needs a non-negative number";
    runtime.Frames(cmd == "frames" ? static_cast<int>(n) : static_cast<int>(std::lround(n * 60)));
  } else if (cmd == "press") {
    if (!twoNumbers()) return "press needs X Y";
    in.PointerDown(x, y);
  } else if (cmd == "move") {
    if (!twoNumbers()) return "move needs X Y";
    in.PointerMove(x, y);
  } else if (cmd == "release") {
    in.PointerUp();
  } else if (cmd == "tap") {
    if (!twoNumbers()) return "tap needs X Y";
    in.PointerDown(x, y);
    in.PointerUp();
  } else if (cmd == "back") {
    in.Back();
  } else if (cmd == "click") {
    if (w.size() != 2) return "click needs an object path";
    return Click(w[1]);
  } else if (cmd == "call") {
    if (w.size() < 2) return "call needs Component.Method";
    return Call(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
  } else if (cmd == "network") {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "network needs on or off";
    runtime.Device().SetNetwork(w[1] == "on");
  } else if (cmd == "dump") {
    std::string what;
    for (size_t i = 1; i < w.size(); ++i) what += (i > 1 ? " " : "") + w[i];
    out << dumper.Dump(what).dump() << '\n';
    out.flush();
  } else {
    return "unknown command " + cmd;
  }
  return {};
}

std::string ScenarioRunner::Click(const std::string& path) {
  engine::GameObject* go = runtime.GetEngine().scenes.FindByPath(path);
  if (!go) return "no object at " + path;
  auto* button = go->GetComponent<engine::Button>();
  if (!button) return path + " has no Button";
  button->Click();
  return {};
}

std::string ScenarioRunner::Call(const std::string& target, const std::vector<std::string>& args) {
  size_t dot = target.find('.');
  if (dot == std::string::npos) return "call needs Component.Method";
  std::string typeName = target.substr(0, dot), methodName = target.substr(dot + 1);
  const engine::TypeInfo* type = engine::TypeRegistry::Global().Find(typeName);
  if (!type) return "unknown component " + typeName;
  const engine::MethodInfo* method = type->FindMethod(methodName);
  if (!method) return typeName + " has no method " + methodName;
  engine::Component* c = type->instance ? type->instance() : nullptr;
  if (!c) return "no live " + typeName;
  if (!method->call(*c, args)) return "bad arguments for " + target;
  return {};
}

}  // namespace game
