#pragma once
// One loaded scene: owns its objects. Scene 0 is the home screen, 1 the game;
// a separate persistent scene holds objects kept across loads.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Interned.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

class Scene {
 public:
  Scene(Engine& engine, int number);
  ~Scene();
  Scene(const Scene&) = delete;

  int Number() const { return number; }
  Engine& GetEngine() const { return engine; }
  /// A new object under `parent` (or a root). During a build (`constructing`)
  /// it gets no callbacks until the build is finished by Lifecycle::FinishBuild.
  GameObject* CreateGameObject(SharedText name, Transform* parent = nullptr, bool constructing = false);
  /// Root objects in creation order.
  const std::vector<GameObject*>& Roots() const { return roots; }
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }

  // Engine-internal.
  std::unique_ptr<GameObject> Release(GameObject& go);
  void Adopt(std::unique_ptr<GameObject> go);
  void RootChanged(GameObject& go, bool isRoot);

 private:
  Engine& engine;
  int number;
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<GameObject*> roots;
};

}  // namespace engine
