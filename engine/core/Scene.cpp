#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(Engine& engine, int number) : engine(engine), number(number) {}

Scene::~Scene() {
  // Children go before parents so no transform points at a deleted parent.
  while (!objects.empty()) objects.pop_back();
}

GameObject* Scene::CreateGameObject(SharedText name, Transform* parent, bool constructing) {
  auto go = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = go.get();
  raw->constructing = constructing || (parent && parent->GetGameObject().constructing);
  raw->sceneIndex = static_cast<uint32_t>(objects.size());
  objects.push_back(std::move(go));
  RootChanged(*raw, true);
  engine.lifecycle.ObjectCreated(*raw);
  if (parent) raw->GetTransform().SetParent(parent, false);
  else engine.lifecycle.RefreshActive(*raw);
  return raw;
}

std::unique_ptr<GameObject> Scene::Release(GameObject& go) {
  size_t i = go.sceneIndex;
  std::unique_ptr<GameObject> out = std::move(objects[i]);
  if (i + 1 != objects.size()) {
    objects[i] = std::move(objects.back());
    objects[i]->sceneIndex = static_cast<uint32_t>(i);
  }
  objects.pop_back();
  RootChanged(go, false);
  return out;
}

void Scene::Adopt(std::unique_ptr<GameObject> go) {
  go->scene = this;
  go->sceneIndex = static_cast<uint32_t>(objects.size());
  go->inRoots = false;  // of the scene it left
  RootChanged(*go, !go->GetTransform().Parent());
  objects.push_back(std::move(go));
}

void Scene::RootChanged(GameObject& go, bool isRoot) {
  // The flag saves a search for the many objects that are no root (a stack's
  // decorations, deleted or built under a parent); a root that stops being
  // one is most often a recent one, so the search starts at the back.
  if (go.inRoots == isRoot) return;
  go.inRoots = isRoot;
  if (isRoot) {
    roots.push_back(&go);
    return;
  }
  auto it = std::find(roots.rbegin(), roots.rend(), &go);
  if (it != roots.rend()) roots.erase(std::next(it).base());
}

}  // namespace engine
