#pragma once
// The engine: the clock, the scheduler, the lifecycle, the scenes, and the
// services the running platform plugged in. It owns the frame and nothing else.

#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"

namespace engine {

class FrameSystem;
class GameObject;
class TemplateSource;
class TransformObserver;
class Transform;
struct TemplateRef;

// Services provided by other engine modules; the platform assembly sets them.
class InputState;
class PrefStore;
class PhysicsWorld;
class Device;
class AudioBackend;
class Analytics;
class ContentLibrary;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;

  Clock clock;
  Scheduler scheduler{clock};
  Lifecycle lifecycle{*this};
  SceneManager scenes{*this};
  Random random;

  // Services, not owned. Null where the running platform has none.
  TemplateSource* templates = nullptr;
  InputState* input = nullptr;
  PrefStore* prefs = nullptr;
  PhysicsWorld* physics = nullptr;
  Device* device = nullptr;
  AudioBackend* audio = nullptr;
  Analytics* analytics = nullptr;
  ContentLibrary* content = nullptr;
  /// Hears of moved transforms (physics).
  TransformObserver* transformObserver = nullptr;

  /// Registers a module's service by type (e.g. the renderer's scene list), for
  /// modules the engine does not name; Find returns null when none is provided.
  template <class T>
  void Provide(T* service) {
    extras[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* Find() const {
    auto it = extras.find(std::type_index(typeid(T)));
    return it == extras.end() ? nullptr : static_cast<T*>(it->second);
  }

  /// Adds a frame-driven system; systems run in the order they were added.
  void AddSystem(FrameSystem& system) { systems.push_back(&system); }
  void RemoveSystem(FrameSystem& system);

  /// Runs one frame of `dt` real seconds. The only place the frame order is written.
  void Frame(float dt);

  /// Builds a template and makes it live, at its own local pose under `parent`.
  GameObject* Instantiate(const TemplateRef& ref, Transform* parent = nullptr);
  /// Builds a template at a world position and rotation, optionally under a parent.
  GameObject* Instantiate(const TemplateRef& ref, Vec3 position, Quat rotation, Transform* parent = nullptr);
  /// Destroys at the end of the frame; callbacks stop at once.
  void Destroy(GameObject* go);
  void Destroy(Component* c);

 private:
  void RunFixedSteps();

  std::vector<FrameSystem*> systems;
  std::unordered_map<std::type_index, void*> extras;
  double accumulator = 0;
};

}  // namespace engine
