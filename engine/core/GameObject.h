#pragma once
// A thing in a scene: name, tag, activation, a Transform and components.
// Objects are owned by their scene and deleted only at the end of a frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Interned.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine;
class Scene;
struct TypeInfo;

// Objects come from a pool of their own, so that those made one after
// another lie side by side (see BlockPool).
class GameObject final : public Object, public Pooled<GameObject> {
 public:
  GameObject(Scene& scene, SharedText name);
  ~GameObject() override;

  const std::string& Tag() const { return tag.str(); }
  void SetTag(std::string_view newTag);
  bool CompareTag(std::string_view t) const { return tag.str() == t; }

  Transform& GetTransform() { return transform; }
  const Transform& GetTransform() const { return transform; }
  Engine& GetEngine() const { return scene->GetEngine(); }
  Scene& GetScene() const { return *scene; }

  bool ActiveSelf() const { return activeSelf; }
  /// Active itself and all its ancestors, and not being destroyed.
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  /// Activation runs Awake (first time) and OnEnable on the newly active part of
  /// the subtree; deactivation runs OnDisable and stops the routines there.
  void SetActive(bool active);

  template <class T>
  T* AddComponent() {
    auto c = std::make_unique<T>();
    c->callbackMask = Component::CallbacksOf<T>();
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  /// Adds a component of a registered type; null for an unknown type.
  Component* AddComponent(const TypeInfo& type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  Component* GetComponentByTypeName(std::string_view typeName) const;
  /// Components of type T on this object and its descendants, depth first.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(*this, includeInactive, out);
    return out;
  }
  const ComponentList& Components() const { return components; }

  /// Slash path from the scene root ("/Canvas/HelpText").
  std::string Path() const;

  // Engine-internal hooks.
  void NotifyMoved(bool direct);
  void HierarchyChanged();
  void MarkDestroyed() { destroyed = true; }
  // The fields are laid out hottest first: every frame a stack's tweens and
  // every step physics visit thousands of moving objects, and what they read
  // (the flags, physics' place for it, the local pose, the parent) then lies
  // in the first two cache lines instead of across the whole object. Narrow
  // fields: a stack can hold hundreds of thousands of objects.

  bool constructing = false;  // being built: no callbacks until the build finishes
  // Set by contact dispatch once none of the components has a handler of that
  // kind (see Component::HearsTriggers), so later contacts skip the object;
  // cleared when a component is added.
  bool triggersUnheard = false, collisionsUnheard = false;
  // Where the physics world keeps this object's entry: its id and an index there.
  uint32_t physicsWorld = 0, physicsIndex = 0;
  // The batch of queued moves in which physics last took this object in: an
  // object moved several times is taken in once. A number rather than a flag
  // needs no pass to clear it over thousands of objects.
  uint32_t physicsMoved = 0;

 private:
  friend class Lifecycle;
  friend class Scene;
  friend class Transform;
  void Attach(std::unique_ptr<Component> c);
  template <class T>
  static void CollectInChildren(GameObject& go, bool includeInactive, std::vector<T*>& out) {
    if (!includeInactive && !go.ActiveInHierarchy()) return;
    for (auto& c : go.components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    for (Transform* ch : go.transform.Children()) CollectInChildren<T>(ch->GetGameObject(), includeInactive, out);
  }

  bool activeSelf = true;
  bool activeInHierarchy = false;
  bool inRoots = false;  // listed in its scene's roots (kept by Scene)
  Transform transform;

 public:
  SharedText name;  // shared with every object of the same name (a template's copies)
  uint32_t sceneIndex = 0;  // position in the owning scene's object list
  uint32_t tagSlot = 0;     // position in the tag index's list for its tag
  Scene* scene;

 private:
  SharedText tag;  // a handful of tags among thousands of objects
  ComponentList components;
};

}  // namespace engine
