#pragma once
// The loaded scenes, object lookups and scene loading. A load asked for during
// a frame happens at the end of that frame: the old scene's objects are
// destroyed (persistent ones stay), the new scene is built, and its Awakes run
// before its first activations, all before the next frame.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Engine;
class GameObject;

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  Scene& Active() { return *active; }
  Scene& Persistent() { return *persistent; }
  int ActiveNumber() const { return active->Number(); }

  /// Asks for scene `number`; it replaces the active scene at the end of the frame.
  void LoadScene(int number) { pendingLoad = number; }
  bool HasPendingLoad() const { return pendingLoad >= 0; }
  /// Applies a pending load now (frame phase 7, or the driver's first scene).
  /// False, with the current scene kept, when the scene cannot be built or a
  /// required engine service is missing (Engine::MissingServices, logged).
  bool ApplyPendingLoad();
  /// Moves a root object (with its subtree) to the persistent scene.
  void DontDestroyOnLoad(GameObject& go);
  /// Destroys every object of all scenes now, with OnDisable and OnDestroy.
  void UnloadAll();
  /// Deletes every object of all scenes without callbacks (last resort at engine teardown).
  void Clear();

  // Lookups among active, not destroyed objects.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  GameObject* Find(std::string_view name) const;
  /// Object by slash path from a scene root ("/Canvas/Panel"), active or not.
  GameObject* FindByPath(std::string_view path) const;

  // Tag index upkeep.
  void TagChanged(GameObject& go, const std::string& oldTag, bool added);

 private:
  Engine& engine;
  std::unique_ptr<Scene> active;
  std::unique_ptr<Scene> persistent;
  int pendingLoad = -1;
  struct TagList {
    std::vector<GameObject*> objects;  // creation order; null where one left
    size_t holes = 0;
  };
  std::unordered_map<std::string, TagList> byTag;
};

}  // namespace engine
