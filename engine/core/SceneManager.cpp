/*
 * Keeps two scenes, one that a load replaces and one that it leaves alone, and answers lookups
 * across both. A load builds the next scene beside the current one, which is torn down only after
 * that build has succeeded. Tag lookups read an index kept up by TagChanged, while name and path
 * lookups walk the scenes, the active one first. The index holds raw pointers, so it must hear of
 * a leaving object before that object is deleted.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TemplateSource.h"

namespace engine {

namespace {
// Negative, so no load can ask for it: ApplyPendingLoad turns down numbers below zero.
constexpr int kPersistentScene = -1;
}

SceneManager::SceneManager(Engine& engine)
    : engine(engine),
      active(std::make_unique<Scene>(engine, 0)),
      persistent(std::make_unique<Scene>(engine, kPersistentScene)) {}

SceneManager::~SceneManager() = default;

void SceneManager::UnloadAll() {
  for (Scene* s : {active.get(), persistent.get()})
    for (GameObject* root : std::vector<GameObject*>(s->Roots())) engine.lifecycle.Destroy(*root);
  engine.lifecycle.FlushDestroyed();
}

void SceneManager::Clear() {
  for (Scene* s : {active.get(), persistent.get()}) {
    engine.lifecycle.AbortBuild(std::vector<GameObject*>(s->Roots()));
  }
  byTag.clear();
}

bool SceneManager::ApplyPendingLoad() {
  int number = pendingLoad;
  // Cleared before anything else runs, so a refused load is not tried again, and a LoadScene call
  // made by a callback further down stays pending for the next time.
  pendingLoad = -1;
  if (number < 0) return false;
  // A service the game cannot run without is missing: refuse here, before any
  // component could reach for it.
  if (const std::vector<std::string> missing = engine.MissingServices(); !missing.empty()) {
    for (const std::string& line : missing) Log::Error(line);
    Log::Error("scene ", number, " not built: the engine is missing services");
    return false;
  }
  auto next = std::make_unique<Scene>(engine, number);
  TemplateSource* templates = engine.Find<TemplateSource>();
  if (!templates || !templates->BuildScene(number, *next)) {
    Log::Error("scene ", number, " could not be built; the current scene stays");
    engine.lifecycle.AbortBuild(std::vector<GameObject*>(next->Roots()));
    return false;
  }
  // The old scene goes: OnDisable now, OnDestroy and deletion in the flush.
  for (GameObject* root : std::vector<GameObject*>(active->Roots())) engine.lifecycle.Destroy(*root);
  engine.lifecycle.FlushDestroyed();
  // Swapped before the Awakes run, so that Active() already gives them the new scene; `next` then
  // holds the old one and deletes it.
  std::swap(active, next);
  next.reset();
  // Awakes of the whole new scene, then its activations.
  engine.lifecycle.FinishBuild(std::vector<GameObject*>(active->Roots()));
  return true;
}

void SceneManager::DontDestroyOnLoad(GameObject& go) {
  Transform* root = &go.GetTransform();
  while (root->Parent()) root = root->Parent();
  GameObject& r = root->GetGameObject();
  if (r.scene == persistent.get()) return;
  std::vector<GameObject*> subtree{&r};
  // Walks by index because the loop appends to the list it reads. The subtree is complete before
  // the first object changes scene.
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* c : subtree[i]->GetTransform().Children()) subtree.push_back(&c->GetGameObject());
  for (GameObject* g : subtree) persistent->Adopt(g->scene->Release(*g));
}

// Each tag keeps its objects in creation order, so lookups find the oldest
// first. A leaving object leaves a hole at its slot (no search), and a list
// that is mostly holes is packed again.
void SceneManager::TagChanged(GameObject& go, const std::string& oldTag, bool added) {
  auto remove = [&](const std::string& t) {
    auto it = byTag.find(t);
    if (it == byTag.end()) return;
    TagList& list = it->second;
    auto& v = list.objects;
    if (go.tagSlot < v.size() && v[go.tagSlot] == &go) {
      v[go.tagSlot] = nullptr;
      ++list.holes;
    }
    // With 66 entries, 33 holes are not enough (66 > 66 fails) but 34 are. Packing moves objects,
    // so their slots are renumbered.
    if (list.holes > 32 && list.holes * 2 > v.size()) {
      v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
      for (size_t i = 0; i < v.size(); ++i) v[i]->tagSlot = static_cast<uint32_t>(i);
      list.holes = 0;
    }
  };
  if (!added) {
    remove(oldTag);
    return;
  }
  // Must come before tagSlot is overwritten below, since it still names the slot in the old list.
  // go.Tag() must already return the new tag; a re-tagged object joins at the end of that list.
  if (!oldTag.empty()) remove(oldTag);
  auto& v = byTag[go.Tag()].objects;
  go.tagSlot = static_cast<uint32_t>(v.size());
  v.push_back(&go);
}

GameObject* SceneManager::FindWithTag(std::string_view tag) const {
  auto it = byTag.find(std::string(tag));
  if (it == byTag.end()) return nullptr;
  for (GameObject* g : it->second.objects)
    if (g && g->ActiveInHierarchy()) return g;
  return nullptr;
}

std::vector<GameObject*> SceneManager::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto it = byTag.find(std::string(tag));
  if (it == byTag.end()) return out;
  for (GameObject* g : it->second.objects)
    if (g && g->ActiveInHierarchy()) out.push_back(g);
  return out;
}

GameObject* SceneManager::Find(std::string_view name) const {
  // Among equal names the first in Objects() wins, which need not be the oldest: Scene::Release
  // fills a gap with the last object.
  for (Scene* s : {active.get(), persistent.get()})
    for (auto& g : s->Objects())
      if (g->ActiveInHierarchy() && g->name == name) return g.get();
  return nullptr;
}

GameObject* SceneManager::FindByPath(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // "/Canvas/Panel" gives head "Canvas" and rest "Panel". If one Canvas root has no such child,
  // the search goes on to the next root of that name.
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (Scene* s : {active.get(), persistent.get()})
    for (GameObject* r : s->Roots()) {
      if (r->IsDestroyed() || r->name != head) continue;
      if (rest.empty()) return r;
      if (Transform* t = r->GetTransform().Find(rest)) return &t->GetGameObject();
    }
  return nullptr;
}

}  // namespace engine
