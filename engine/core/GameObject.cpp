/*
 * Keeps a scene object in step with what tracks it: its scene, the tag lookup, the lifecycle and
 * the observer of moves. SetTag, SetActive and Attach change the object first and only then tell
 * the engine. Both AddComponent forms meet in Attach, while activation and reparenting both end in
 * RefreshActive. The engine is reached through the scene pointer, so that must stay valid for the
 * object's whole life.
 */
#include "engine/core/GameObject.h"

#include <cstddef>

#include "engine/core/Engine.h"
#include "engine/core/TransformObserver.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
const SharedText& Untagged() {
  static const SharedText* untagged = new SharedText("Untagged");  // never released
  return *untagged;
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// GameObject has no virtual bases, so its members lie at fixed offsets.
const std::ptrdiff_t Transform::kOwnerOffset = offsetof(GameObject, transform);
#pragma GCC diagnostic pop

GameObject::GameObject(Scene& scene, SharedText name) : name(std::move(name)), scene(&scene), tag(Untagged()) {}

GameObject::~GameObject() {
  // A move still waiting for physics must not outlive its object.
  if (transform.pendingMove)
    if (TransformObserver* observer = GetEngine().Find<TransformObserver>()) observer->OnDeleted(*this);
  transform.Unlist();
  if (Transform* p = transform.Parent()) {
    // Teardown deletes children last first, so the search starts at the back.
    auto& sib = p->extras->children;
    auto it = std::find(sib.rbegin(), sib.rend(), &transform);
    // A reverse iterator's base() lies one element past the one it denotes, hence the std::next:
    // with children A, B, C and B found, it.base() is C and std::next(it).base() is B.
    if (it != sib.rend()) sib.erase(std::next(it).base());
  }
  // Surviving children become parentless, so their own destructors don't search the child list of
  // a deleted parent.
  for (Transform* c : transform.Children()) {
    c->parent = nullptr;
    if (c->extras) c->extras->listed = false;
  }
  components.clear();  // first to last
}

void GameObject::SetTag(std::string_view newTag) {
  if (newTag == tag.str()) return;
  const SharedText old = tag;
  tag = SharedText(newTag);
  GetEngine().scenes.TagChanged(*this, old, true);
}

void GameObject::SetActive(bool active) {
  if (activeSelf == active) return;
  activeSelf = active;
  GetEngine().lifecycle.RefreshActive(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject = this;
  triggersUnheard = collisionsUnheard = false;
  Component& ref = *c;
  components.push_back(std::move(c));
  GetEngine().lifecycle.ComponentAdded(ref);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  std::unique_ptr<Component> c = type.create();
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

// Matches the exact type name, first added first; GetComponent<T> uses dynamic_cast and so accepts
// derived types too.
Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (auto& c : components)
    if (!c->IsDestroyed() && typeName == c->TypeName()) return c.get();
  return nullptr;
}

std::string GameObject::Path() const {
  std::string path = "/" + name;
  for (Transform* p = transform.Parent(); p; p = p->Parent()) path = "/" + p->GetGameObject().name + path;
  return path;
}

void GameObject::NotifyMoved(bool direct) {
  if (TransformObserver* observer = GetEngine().Find<TransformObserver>())
    observer->OnMoved(*this, direct);
}

void GameObject::HierarchyChanged() {
  scene->RootChanged(*this, transform.Parent() == nullptr);
  if (Transform* p = transform.Parent()) {
    Scene* target = p->GetGameObject().scene;
    if (target != scene) {
      // Joining a parent in another scene moves the subtree there.
      std::vector<GameObject*> subtree{this};
      // Goes by index because push_back may reallocate the vector, which grows until the whole
      // subtree is listed, parents before children.
      for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform.Children()) subtree.push_back(&c->GetGameObject());
      for (GameObject* g : subtree) target->Adopt(g->scene->Release(*g));
    }
    // An object joining a parent still being built counts as under construction too, and this must
    // be set before RefreshActive runs.
    if (p->GetGameObject().constructing) constructing = true;
  }
  GetEngine().lifecycle.RefreshActive(*this);
}

}  // namespace engine
