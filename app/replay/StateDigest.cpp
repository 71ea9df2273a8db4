#include "app/replay/StateDigest.h"

#include <cstdio>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/PrefStore.h"

namespace game {

namespace {

// %.9g reads back as the same float.
void Append(std::string& out, float v) {
  char text[32];
  std::snprintf(text, sizeof text, " %.9g", static_cast<double>(v));
  out += text;
}

void AddObject(std::vector<StateEntry>& out, const engine::GameObject& go, const std::string& key) {
  const engine::Transform& t = go.GetTransform();
  std::string value = go.ActiveSelf() ? "on " : "off ";
  value += go.Tag();
  const engine::Vec3 p = t.Position(), s = t.LocalScale();
  const engine::Quat q = t.Rotation();
  value += " pos";
  for (float v : {p.x, p.y, p.z}) Append(value, v);
  value += " rot";
  for (float v : {q.x, q.y, q.z, q.w}) Append(value, v);
  value += " scale";
  for (float v : {s.x, s.y, s.z}) Append(value, v);
  out.push_back({key, std::move(value)});
}

// Siblings of one name are told apart by their order.
void AddSiblings(std::vector<StateEntry>& out, const std::vector<const engine::GameObject*>& objects,
                 const std::string& parent) {
  std::map<std::string, int> seen;
  std::vector<const engine::GameObject*> children;
  for (const engine::GameObject* go : objects) {
    if (go->IsDestroyed()) continue;
    const int n = ++seen[go->name];
    std::string key = parent + "/" + go->name;
    if (n > 1) key += "#" + std::to_string(n);
    AddObject(out, *go, key);
    children.clear();
    for (const engine::Transform* child : go->GetTransform().Children()) children.push_back(&child->GetGameObject());
    AddSiblings(out, children, key);
  }
}

}  // namespace

std::vector<StateEntry> StateDigest::Entries(engine::Engine& engine) {
  std::vector<StateEntry> out;
  std::string clock = "time";
  Append(clock, static_cast<float>(engine.clock.time));
  clock += " scale";
  Append(clock, engine.clock.timeScale);
  out.push_back({"clock", clock});
  for (engine::Scene* scene : {&engine.scenes.Persistent(), &engine.scenes.Active()})
    AddSiblings(out, {scene->Roots().begin(), scene->Roots().end()}, "");
  const engine::PrefStore& prefs = engine.Get<engine::PrefStore>();
  for (const std::string& key : prefs.Keys()) out.push_back({"pref " + key, std::to_string(prefs.GetInt(key))});
  return out;
}

std::uint64_t StateDigest::Hash(const std::vector<StateEntry>& entries) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](const std::string& text) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;  // a separator no text holds
  };
  for (const StateEntry& e : entries) {
    add(e.key);
    add(e.value);
  }
  return h;
}

std::string StateDigest::Hex(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace game
