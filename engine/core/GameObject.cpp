#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"
#include "engine/core/TransformObserver.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
const std::string& Untagged() {
  static const std::string& untagged = Intern("Untagged");
  return untagged;
}
}  // namespace

GameObject::GameObject(Engine& engine, Scene& scene, std::string name)
    : engine(engine), transform(*this), name(std::move(name)), scene(&scene), tag(&Untagged()) {}

GameObject::~GameObject() {
  transform.Unlist();
  if (Transform* p = transform.Parent()) {
    // Teardown deletes children last first, so the search starts at the back.
    auto& sib = p->children;
    auto it = std::find(sib.rbegin(), sib.rend(), &transform);
    if (it != sib.rend()) sib.erase(std::next(it).base());
  }
  for (Transform* c : transform.children) {
    c->parent = nullptr;
    if (c->cache) c->cache->listed = false;
  }
  // First to last, spelled out: clear() leaves the order to the standard
  // library, and the order decides which handle slots later objects reuse, so
  // every build would number them differently.
  for (auto& c : components) c.reset();
  components.clear();
}

void GameObject::SetTag(std::string_view newTag) {
  if (newTag == *tag) return;
  const std::string& old = *tag;
  tag = &Intern(newTag);
  engine.scenes.TagChanged(*this, old, true);
}

void GameObject::SetActive(bool active) {
  if (activeSelf == active) return;
  activeSelf = active;
  engine.lifecycle.RefreshActive(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject = this;
  triggersUnheard = collisionsUnheard = false;
  Component& ref = *c;
  components.push_back(std::move(c));
  engine.lifecycle.ComponentAdded(ref);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  std::unique_ptr<Component> c = type.create();
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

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
  if (TransformObserver* observer = engine.Find<TransformObserver>())
    observer->OnMoved(*this, direct);
}

void GameObject::HierarchyChanged() {
  scene->RootChanged(*this, transform.Parent() == nullptr);
  if (Transform* p = transform.Parent()) {
    Scene* target = p->GetGameObject().scene;
    if (target != scene) {
      // Joining a parent in another scene moves the subtree there.
      std::vector<GameObject*> subtree{this};
      for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform.Children()) subtree.push_back(&c->GetGameObject());
      for (GameObject* g : subtree) target->Adopt(g->scene->Release(*g));
    }
    if (p->GetGameObject().constructing) constructing = true;
  }
  engine.lifecycle.RefreshActive(*this);
}

}  // namespace engine
