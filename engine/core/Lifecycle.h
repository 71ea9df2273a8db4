#pragma once
// Runs components through their lifecycle: Awake/OnEnable on activation,
// Start before the first Update, the per-frame callbacks, OnDisable and the
// deferred destruction at the end of the frame. Nothing here changes a list
// while it is being walked: destroyed entries are skipped and swept at the end.

#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class Engine;
class GameObject;

class Lifecycle {
 public:
  explicit Lifecycle(Engine& engine) : engine(engine) {}

  void ObjectCreated(GameObject& go);
  void ComponentAdded(Component& c);
  /// Recomputes ActiveInHierarchy under `root` and sends the callbacks of the change.
  void RefreshActive(GameObject& root);
  void ComponentEnabledChanged(Component& c);
  /// Ends a build: the subtree goes live, all its Awakes before any OnEnable.
  void FinishBuild(GameObject& root) { FinishBuild(std::vector<GameObject*>{&root}); }
  /// Ends the build of several trees (a scene) as one activation.
  void FinishBuild(const std::vector<GameObject*>& roots);
  /// Deletes a subtree built with `constructing` that never went live (a failed load).
  void AbortBuild(GameObject& root);
  /// The same for several unrelated roots at once (a whole scene).
  void AbortBuild(const std::vector<GameObject*>& roots);

  void Destroy(GameObject& go);
  void Destroy(Component& c);

  // Frame phases.
  void RunFixedUpdate();
  void RunStarts();
  void RunUpdate();
  void RunLateUpdate();
  /// Deletes what was destroyed this frame (OnDestroy first).
  void FlushDestroyed();
  bool HasPendingDestroys() const { return !pendingObjects.empty() || !pendingComponents.empty(); }

 private:
  void Activate(std::vector<GameObject*>& nowActive);
  void Deactivate(std::vector<GameObject*>& nowInactive);
  void DisableComponent(Component& c);
  void CollectStateChanges(GameObject& go, bool parentActive, std::vector<GameObject*>& on,
                           std::vector<GameObject*>& off);
  void Run(std::vector<Component*>& list, unsigned mask, void (Component::*fn)());
  /// Deletes the trees under distinct, unrelated roots; `listsSwept` when the
  /// flush has already taken their components out of the per-frame lists.
  void DeleteSubtrees(const std::vector<GameObject*>& roots, bool listsSwept);
  void NotifyDestroyed(Component& c);
  /// Takes destroyed components out of pendingStarts before they are deleted.
  void DropDeadStarts();

  Engine& engine;
  std::vector<Component*> fixedUpdaters, updaters, lateUpdaters;
  // Raw pointers: entries of destroyed components leave before their deletion
  // (DropDeadStarts), so no handle is needed for each of thousands.
  std::vector<Component*> pendingStarts;
  std::vector<std::vector<GameObject*>*> activating;  // lists Activate is walking
  std::vector<Ref<GameObject>> pendingObjects;
  std::vector<Ref<Component>> pendingComponents;
  bool sweepLists = false;
};

}  // namespace engine
