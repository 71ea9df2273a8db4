#include "engine/core/Lifecycle.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

void Lifecycle::ObjectCreated(GameObject& go) { engine.scenes.TagChanged(go, {}, true); }

void Lifecycle::ComponentAdded(Component& c) {
  if (c.callbackMask & Component::kFixedUpdate) fixedUpdaters.push_back(&c);
  if (c.callbackMask & Component::kUpdate) updaters.push_back(&c);
  if (c.callbackMask & Component::kLateUpdate) lateUpdaters.push_back(&c);
  GameObject& go = c.GetGameObject();
  if (!go.ActiveInHierarchy()) return;  // Awake waits for the first activation
  c.awoken = true;
  c.Awake();
  if (c.IsActiveAndEnabled() && !c.enabledCalled) {
    c.enabledCalled = true;
    c.OnEnable();
    if (!c.started) pendingStarts.push_back(&c);
  }
}

void Lifecycle::CollectStateChanges(GameObject& go, bool parentActive, std::vector<GameObject*>& on,
                                    std::vector<GameObject*>& off) {
  bool now = parentActive && go.activeSelf && !go.constructing && !go.IsDestroyed();
  if (now != go.activeInHierarchy) (now ? on : off).push_back(&go);
  for (Transform* c : go.GetTransform().Children()) CollectStateChanges(c->GetGameObject(), now, on, off);
}

void Lifecycle::RefreshActive(GameObject& root) {
  Transform* p = root.GetTransform().Parent();
  bool parentActive = p ? p->GetGameObject().ActiveInHierarchy() : true;
  std::vector<GameObject*> on, off;
  CollectStateChanges(root, parentActive, on, off);
  if (!off.empty()) Deactivate(off);
  if (!on.empty()) Activate(on);
}

void Lifecycle::Activate(std::vector<GameObject*>& nowActive) {
  for (GameObject* go : nowActive) go->activeInHierarchy = true;
  // A callback below may delete objects of this list at once (a failed build
  // aborted); DeleteSubtrees then clears their entries here. A handle per
  // object would do the same, but take a slot for each of thousands.
  activating.push_back(&nowActive);
  struct Pop {
    std::vector<std::vector<GameObject*>*>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{activating};
  // All Awakes of the newly active part before any OnEnable, so components can
  // find each other in OnEnable and Start.
  for (size_t k = 0; k < nowActive.size(); ++k) {
    GameObject* go = nowActive[k];
    if (!go || !go->ActiveInHierarchy()) continue;
    for (size_t i = 0; i < go->components.size(); ++i) {
      Component& c = *go->components[i];
      if (c.awoken || c.IsDestroyed()) continue;
      c.awoken = true;
      c.Awake();
    }
  }
  for (size_t k = 0; k < nowActive.size(); ++k) {
    GameObject* go = nowActive[k];
    if (!go || !go->ActiveInHierarchy()) continue;
    for (size_t i = 0; i < go->components.size(); ++i) {
      Component& c = *go->components[i];
      if (!c.IsActiveAndEnabled() || c.enabledCalled) continue;
      c.enabledCalled = true;
      c.OnEnable();
      if (!c.started) pendingStarts.push_back(&c);
    }
  }
}

void Lifecycle::Deactivate(std::vector<GameObject*>& nowInactive) {
  for (GameObject* go : nowInactive) go->activeInHierarchy = false;
  for (GameObject* go : nowInactive)
    for (size_t i = 0; i < go->components.size(); ++i) {
      // Routines end with their object's activation, not with the component's switch.
      engine.scheduler.StopRoutinesOf(*go->components[i]);
      DisableComponent(*go->components[i]);
    }
}

void Lifecycle::DisableComponent(Component& c) {
  if (!c.enabledCalled) return;
  c.enabledCalled = false;
  c.OnDisable();
}

void Lifecycle::ComponentEnabledChanged(Component& c) {
  if (c.IsActiveAndEnabled()) {
    if (!c.awoken) {
      c.awoken = true;
      c.Awake();
    }
    if (!c.enabledCalled && c.IsActiveAndEnabled()) {
      c.enabledCalled = true;
      c.OnEnable();
      if (!c.started) pendingStarts.push_back(&c);
    }
  } else {
    DisableComponent(c);
  }
}

void Lifecycle::FinishBuild(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> stack(roots.begin(), roots.end());
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    go->constructing = false;
    for (Transform* c : go->GetTransform().Children()) stack.push_back(&c->GetGameObject());
  }
  std::vector<GameObject*> on, off;
  for (GameObject* root : roots) {
    Transform* p = root->GetTransform().Parent();
    CollectStateChanges(*root, p ? p->GetGameObject().ActiveInHierarchy() : true, on, off);
  }
  if (!off.empty()) Deactivate(off);
  if (!on.empty()) Activate(on);
}

void Lifecycle::AbortBuild(GameObject& root) { DeleteSubtrees({&root}, false); }
void Lifecycle::AbortBuild(const std::vector<GameObject*>& roots) { DeleteSubtrees(roots, false); }

void Lifecycle::Destroy(GameObject& go) {
  if (go.IsDestroyed()) return;
  std::vector<GameObject*> subtree{&go};
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* c : subtree[i]->GetTransform().Children()) subtree.push_back(&c->GetGameObject());
  std::vector<GameObject*> wasActive;
  for (GameObject* g : subtree) {
    if (g->IsDestroyed()) continue;
    g->MarkDestroyed();
    if (g->activeInHierarchy) wasActive.push_back(g);
  }
  Deactivate(wasActive);
  for (GameObject* g : subtree)
    for (auto& c : g->components) {
      engine.scheduler.StopRoutinesOf(*c);
      c->destroyed = true;
    }
  pendingObjects.emplace_back(&go);
  sweepLists = true;
}

void Lifecycle::Destroy(Component& c) {
  if (c.IsDestroyed()) return;
  engine.scheduler.StopRoutinesOf(c);
  DisableComponent(c);
  c.destroyed = true;
  pendingComponents.emplace_back(&c);
  sweepLists = true;
}

void Lifecycle::Run(std::vector<Component*>& list, unsigned, void (Component::*fn)()) {
  const size_t n = list.size();  // components added during the walk wait for the next one
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->started && c->IsActiveAndEnabled()) (c->*fn)();
  }
}

void Lifecycle::RunFixedUpdate() { Run(fixedUpdaters, Component::kFixedUpdate, &Component::FixedUpdate); }
void Lifecycle::RunUpdate() { Run(updaters, Component::kUpdate, &Component::Update); }
void Lifecycle::RunLateUpdate() { Run(lateUpdaters, Component::kLateUpdate, &Component::LateUpdate); }

void Lifecycle::RunStarts() {
  // Starts may activate more components; those start in this same phase.
  for (size_t i = 0; i < pendingStarts.size(); ++i) {
    Component* c = pendingStarts[i];
    if (c->started || !c->IsActiveAndEnabled()) continue;
    c->started = true;
    c->Start();
  }
  pendingStarts.clear();
}

void Lifecycle::DeleteSubtrees(const std::vector<GameObject*>& roots, bool listsSwept) {
  std::vector<GameObject*> all;
  for (GameObject* root : roots) {
    const size_t first = all.size();
    all.push_back(root);
    for (size_t i = first; i < all.size(); ++i)
      for (Transform* c : all[i]->GetTransform().Children()) all.push_back(&c->GetGameObject());
  }
  // The flush has already swept what it destroyed from the walked lists; only
  // something that joined the subtree since (a re-parented child, a component
  // added late) still needs the scan.
  bool scan = !listsSwept;
  for (GameObject* g : all) {
    scan = scan || !g->IsDestroyed();
    g->MarkDestroyed();
    for (auto& c : g->components) {
      scan = scan || !c->destroyed;
      c->destroyed = true;
    }
  }
  DropDeadStarts();
  // A sorted copy: a level's worth of objects fits in a few megabytes, a set
  // of them would take several times that.
  std::vector<const GameObject*> doomed;
  if (scan || !activating.empty()) {
    doomed.assign(all.begin(), all.end());
    std::sort(doomed.begin(), doomed.end());
  }
  auto isDoomed = [&](const GameObject* g) { return std::binary_search(doomed.begin(), doomed.end(), g); };
  for (std::vector<GameObject*>* list : activating)
    for (GameObject*& g : *list)
      if (g && isDoomed(g)) g = nullptr;
  if (scan) {
    // Only these subtrees' entries: others destroyed this frame keep their place
    // until the flush, so a walk in progress (a failed Instantiate in Update) is
    // not shifted under its feet.
    auto drop = [&](std::vector<Component*>& list) {
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](Component* c) { return isDoomed(&c->GetGameObject()); }),
                 list.end());
    };
    drop(fixedUpdaters);
    drop(updaters);
    drop(lateUpdaters);
  }
  // Children first, so no child outlives its parent's transform.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    GameObject* g = *it;
    engine.scenes.TagChanged(*g, g->Tag(), false);
    std::unique_ptr<GameObject> owned = g->scene->Release(*g);
  }
}

void Lifecycle::DropDeadStarts() {
  // Destroyed components never start (see IsActiveAndEnabled), and these are
  // about to be deleted.
  std::erase_if(pendingStarts, [](Component* c) { return c->IsDestroyed(); });
}

void Lifecycle::NotifyDestroyed(Component& c) {
  // A component destroyed on its own and again with its object (or a child
  // destroyed before its parent) hears it once; one that never woke not at all.
  if (!c.awoken || c.destroyNotified) return;
  c.destroyNotified = true;
  c.OnDestroy();
}

void Lifecycle::FlushDestroyed() {
  // OnDestroy may destroy more; loop until nothing is pending.
  while (HasPendingDestroys()) {
    std::vector<Ref<Component>> comps;
    comps.swap(pendingComponents);
    for (auto& r : comps)
      if (Component* c = r.Get()) NotifyDestroyed(*c);
    std::vector<Ref<GameObject>> objs;
    objs.swap(pendingObjects);
    for (auto& r : objs) {
      GameObject* go = r.Get();
      if (!go) continue;
      std::vector<GameObject*> subtree{go};
      for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->GetTransform().Children()) subtree.push_back(&c->GetGameObject());
      for (GameObject* g : subtree)
        for (size_t i = 0; i < g->components.size(); ++i) NotifyDestroyed(*g->components[i]);
    }
    auto dropDead = [](std::vector<Component*>& list) {
      list.erase(std::remove_if(list.begin(), list.end(), [](Component* c) { return c->IsDestroyed(); }), list.end());
    };
    dropDead(fixedUpdaters);
    dropDead(updaters);
    dropDead(lateUpdaters);
    DropDeadStarts();
    for (auto& r : comps) {
      Component* c = r.Get();
      if (!c) continue;
      auto& list = c->GetGameObject().components;
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
    }
    for (auto& r : objs)
      if (GameObject* go = r.Get()) DeleteSubtrees({go}, true);
  }
  sweepLists = false;
}

}  // namespace engine
