#include "app/script/ScriptCommands.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/sdk/ScriptedRewardedAds.h"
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

std::string ScriptCommands::Apply(const std::string& line, ScriptStep& step) {
  step = {};
  const std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return {};
  const std::string& cmd = w[0];
  engine::InputState& in = runtime.input;
  float x = 0, y = 0;
  auto twoNumbers = [&]() { return w.size() == 3 && Number(w[1], x) && Number(w[2], y); };

  if (cmd == "frames" || cmd == "seconds") {
    float n = 0;
    if (w.size() != 2 || !Number(w[1], n) || n < 0) return cmd + " needs a non-negative number";
    step.frames = cmd == "frames" ? static_cast<int>(n) : static_cast<int>(std::lround(n * 60));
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
    if (network) network(w[1] == "on");
  } else if (cmd == "ads") {
    if (w.size() != 2) return "ads needs load-ok, load-fail, watch or close-early";
    return Ads(w[1]);
  } else if (cmd == "dump") {
    step.dump = true;
    for (size_t i = 1; i < w.size(); ++i) step.dumpWhat += (i > 1 ? " " : "") + w[i];
  } else {
    return "unknown command " + cmd;
  }
  return {};
}

std::string ScriptCommands::Click(const std::string& path) {
  engine::GameObject* go = runtime.engine.scenes.FindByPath(path);
  if (!go) return "no object at " + path;
  auto* button = go->GetComponent<engine::Button>();
  if (!button) return path + " has no Button";
  button->Click();
  return {};
}

std::string ScriptCommands::Ads(const std::string& what) {
  auto* ads = dynamic_cast<engine::ScriptedRewardedAds*>(runtime.ads.get());
  if (!ads) return "ads lines drive the scripted ad network of headless runs only";
  struct Step {
    const char* name;
    bool (engine::ScriptedRewardedAds::*apply)();
    const char* needs;
  };
  static const Step kSteps[] = {{"load-ok", &engine::ScriptedRewardedAds::LoadOk, "loading"},
                                {"load-fail", &engine::ScriptedRewardedAds::LoadFail, "loading"},
                                {"watch", &engine::ScriptedRewardedAds::Watch, "showing"},
                                {"close-early", &engine::ScriptedRewardedAds::CloseEarly, "showing"}};
  for (const Step& s : kSteps)
    if (what == s.name) return (ads->*s.apply)() ? std::string() : std::string("ads ") + s.name + ": no ad is " + s.needs;
  return "ads needs load-ok, load-fail, watch or close-early";
}

std::string ScriptCommands::Call(const std::string& target, const std::vector<std::string>& args) {
  const size_t dot = target.find('.');
  if (dot == std::string::npos) return "call needs Component.Method";
  const std::string typeName = target.substr(0, dot), methodName = target.substr(dot + 1);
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
