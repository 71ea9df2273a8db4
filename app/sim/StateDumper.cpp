/*
 * Turns the state of the running game into one JSON object per request. Dump() starts with the
 * clock values, so even an error reply tells the frame, then adds the parts the request names. The
 * helpers read the engine afresh on each call and keep no copy.
 */
#include "app/sim/StateDumper.h"

#include "engine/content/StateDump.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/prefs/PrefStore.h"

namespace app {

nlohmann::json StateDumper::Header() const {
  const engine::Clock& c = runtime.GetEngine().clock;
  return {{"frame", c.frameCount}, {"time", c.time}, {"timeScale", c.timeScale}};
}

nlohmann::json StateDumper::Prefs() const {
  nlohmann::json out = nlohmann::json::object();
  engine::PrefStore& prefs = runtime.GetEngine().Get<engine::PrefStore>();
  for (const std::string& key : prefs.Keys()) out[key] = prefs.GetInt(key);
  return out;
}

void StateDumper::SaveState(nlohmann::json& out) const {
  // The values above live in memory; this says whether they are on disk too.
  const engine::PrefStore& prefs = runtime.GetEngine().Get<engine::PrefStore>();
  out["prefsSaved"] = prefs.SaveError().empty();
  if (!prefs.SaveError().empty()) out["prefsError"] = prefs.SaveError();
}

nlohmann::json StateDumper::Instances() const {
  nlohmann::json out = nlohmann::json::object();
  for (auto& type : engine::TypeRegistry::Global().All()) {
    // A type is left out both when it has no instance function and when that function returns
    // null, so readers must expect missing names.
    if (!type->instance) continue;
    if (engine::Component* c = type->instance()) out[type->name] = engine::DumpFields(*c);
  }
  return out;
}

nlohmann::json StateDumper::Dump(const std::string& what) {
  nlohmann::json out = Header();
  engine::SceneManager& scenes = runtime.GetEngine().scenes;
  if (what.empty()) {
    out["prefs"] = Prefs();
    SaveState(out);
    out["instances"] = Instances();
    out["events"] = runtime.TakeEventsJson();
  } else if (what == "instances") {
    out["instances"] = Instances();
  } else if (what == "prefs") {
    out["prefs"] = Prefs();
    out["unflushed"] = runtime.GetEngine().Get<engine::PrefStore>().UnflushedKeys();
    SaveState(out);
  } else if (what == "events") {
    out["events"] = runtime.TakeEventsJson();
  } else if (what.rfind("object ", 0) == 0) {
    // The prefix is 7 characters with its space, so "object /A/B" leaves "/A/B". A bare "object"
    // does not match and ends as an unknown dump.
    std::string path = what.substr(7);
    engine::GameObject* go = scenes.FindByPath(path);
    // The "object" key is present either way: null, with an error beside it, when the path finds
    // nothing.
    out["object"] = go ? engine::DumpObjectInDetail(*go) : nlohmann::json(nullptr);
    if (!go) out["error"] = "no object at " + path;
  } else if (what.rfind("tag ", 0) == 0) {
    // Starting from an array makes a tag without objects print as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (engine::GameObject* go : scenes.FindGameObjectsWithTag(what.substr(4))) list.push_back(engine::DumpObject(*go));
    out["objects"] = list;
  } else {
    out["error"] = "unknown dump: " + what;
  }
  return out;
}

}  // namespace app
