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

struct Pose {
  float values[10];  // world position, world rotation, local scale
};

Pose PoseOf(const engine::GameObject& go) {
  const engine::Transform& t = go.GetTransform();
  const engine::Vec3 p = t.Position(), s = t.LocalScale();
  const engine::Quat q = t.Rotation();
  return {{p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}};
}

std::uint64_t ObjectHash(const engine::GameObject& go) {
  const Pose pose = PoseOf(go);
  const char active = go.ActiveSelf() ? 1 : 0;
  std::uint64_t h = StateDigest::Fnv(&active, 1);
  h = StateDigest::Fnv(go.Tag().data(), go.Tag().size(), h);
  return StateDigest::Fnv(pose.values, sizeof pose.values, h);
}

StateEntry TextEntry(std::string key, std::string text) {
  const std::uint64_t value = StateDigest::Fnv(text.data(), text.size());
  return {std::move(key), value, nullptr, std::move(text)};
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
    out.push_back({key, ObjectHash(*go), go, {}});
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
  out.push_back(TextEntry("clock", clock));
  for (engine::Scene* scene : {&engine.scenes.Persistent(), &engine.scenes.Active()})
    AddSiblings(out, {scene->Roots().begin(), scene->Roots().end()}, "");
  const engine::PrefStore& prefs = engine.Get<engine::PrefStore>();
  for (const std::string& key : prefs.Keys()) out.push_back(TextEntry("pref " + key, std::to_string(prefs.GetInt(key))));
  return out;
}

std::string StateDigest::Text(const StateEntry& entry) {
  if (!entry.object) return entry.text;
  const engine::GameObject& go = *entry.object;
  const Pose pose = PoseOf(go);
  std::string value = go.ActiveSelf() ? "on " : "off ";
  value += go.Tag();
  for (int i = 0; i < 10; ++i) {
    if (i == 0) value += " pos";
    if (i == 3) value += " rot";
    if (i == 7) value += " scale";
    Append(value, pose.values[i]);
  }
  return value;
}

std::uint64_t StateDigest::Fnv(const void* bytes, std::size_t size, std::uint64_t hash) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

std::uint64_t StateDigest::Hash(const std::vector<StateEntry>& entries) {
  std::uint64_t h = kFnvBasis;
  for (const StateEntry& e : entries) {
    h = Fnv(e.key.data(), e.key.size() + 1, h);  // with its terminating zero, which no key holds
    h = Fnv(&e.value, sizeof e.value, h);
  }
  return h;
}

std::string StateDigest::Hex(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace game
