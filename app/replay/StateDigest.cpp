/*
 * Flattens the game's state into a list of hashed entries and folds that list into one number.
 * Entries walks the scenes recursively and gives each object a key hash chained from its parent's,
 * plus a value hash over its flag, tag and pose. Key and Text print the same facts from the same
 * entries when a caller needs words. What ObjectHash covers and what Text prints must stay in
 * step, or a digest could differ with no visible difference in text. Entries point at live
 * objects, so they must be used before the game runs on.
 */
#include "app/replay/StateDigest.h"

#include <cstdio>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/PrefStore.h"

namespace app {

namespace {

// %.9g reads back as the same float.
void Append(std::string& out, float v) {
  char text[32];
  std::snprintf(text, sizeof text, " %.9g", static_cast<double>(v));
  out += text;
}

// Ten floats in a row with no padding between them, so ObjectHash can hash the raw memory and Text
// can print by index: 0 to 2 position, 3 to 6 rotation, 7 to 9 scale.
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
  StateEntry e;
  // Both hashes are taken before the strings are moved from, since the moves leave key and text
  // with unspecified contents.
  e.key = StateDigest::Fnv(key.data(), key.size());
  e.value = StateDigest::Fnv(text.data(), text.size());
  e.name = std::move(key);
  e.text = std::move(text);
  return e;
}

// Depth first; siblings of one name are told apart by their order. `seen`
// holds one count table per depth, reused from walk to walk.
void AddSiblings(std::vector<StateEntry>& out, const std::vector<engine::Transform*>& children,
                 const std::vector<engine::GameObject*>* roots, int parent, std::uint64_t parentKey, size_t depth,
                 std::vector<std::unordered_map<std::uint64_t, int>>& seen) {
  if (seen.size() <= depth) seen.resize(depth + 1);
  seen[depth].clear();
  const size_t count = roots ? roots->size() : children.size();
  for (size_t i = 0; i < count; ++i) {
    const engine::GameObject* go = roots ? (*roots)[i] : &children[i]->GetGameObject();
    // A destroyed object is left out with its whole subtree and takes no sibling number, so later
    // siblings of its name count as if it were gone.
    if (go->IsDestroyed()) continue;
    std::uint64_t key = StateDigest::Fnv("/", 1, parentKey);
    key = StateDigest::Fnv(go->name.str().data(), go->name.size(), key);
    // Counts by parent path and name: two siblings named Coin get 1 and 2, and mixing that number
    // in gives them different keys. The table is indexed afresh each time because the recursion
    // below can resize `seen` and move its elements.
    const int sibling = ++seen[depth][key];
    key = StateDigest::Fnv(&sibling, sizeof sibling, key);
    StateEntry e;
    e.key = key;
    e.value = ObjectHash(*go);
    e.object = go;
    e.parent = parent;
    e.sibling = sibling;
    out.push_back(std::move(e));
    // The entry just pushed is the parent of what follows, so its index is size() - 1 at this
    // point. Parents therefore stand before their children in the list.
    AddSiblings(out, go->GetTransform().Children(), nullptr, static_cast<int>(out.size() - 1), key, depth + 1, seen);
  }
}

}  // namespace

std::vector<StateEntry> StateDigest::Entries(engine::Engine& engine) {
  std::vector<StateEntry> out;
  out.reserve(1024);
  // Each Append puts a space before its number, so time 2.5 at scale 1 reads "time 2.5 scale 1".
  std::string clock = "time";
  Append(clock, static_cast<float>(engine.clock.time));
  clock += " scale";
  Append(clock, engine.clock.timeScale);
  out.push_back(TextEntry("clock", clock));
  std::vector<std::unordered_map<std::uint64_t, int>> seen;
  for (engine::Scene* scene : {&engine.scenes.Persistent(), &engine.scenes.Active()})
    AddSiblings(out, {}, &scene->Roots(), -1, kFnvBasis, 0, seen);
  const engine::PrefStore& prefs = engine.Get<engine::PrefStore>();
  for (const std::string& key : prefs.Keys()) out.push_back(TextEntry("pref " + key, std::to_string(prefs.GetInt(key))));
  return out;
}

std::string StateDigest::Key(const std::vector<StateEntry>& entries, std::size_t index) {
  const StateEntry& e = entries[index];
  if (!e.object) return e.name;
  // Climbs the parent indices to a root, so it needs the list exactly as Entries built it, neither
  // sorted nor filtered.
  std::string key = e.parent < 0 ? std::string() : Key(entries, static_cast<size_t>(e.parent));
  key += "/" + e.object->name;
  if (e.sibling > 1) key += "#" + std::to_string(e.sibling);
  return key;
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
  // Unsigned overflow wraps, which the hash relies on. Hashing "a" and then "b" from that result
  // equals hashing "ab", and a size of 0 returns `hash` unchanged.
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

std::uint64_t StateDigest::Hash(const std::vector<StateEntry>& entries) {
  std::uint64_t h = kFnvBasis;
  for (const StateEntry& e : entries) {
    h = Fnv(&e.key, sizeof e.key, h);
    h = Fnv(&e.value, sizeof e.value, h);
  }
  return h;
}

std::string StateDigest::Hex(std::uint64_t hash) {
  // Sixteen digits and the terminator. Leading zeros are kept because ReplayVerifier::Check
  // refuses a digest of another length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace app
