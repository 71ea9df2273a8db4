#pragma once
// The engine: the clock, the scheduler, the lifecycle, the scenes, the
// services the running platform plugged in and the systems the frame drives.
// It owns the frame and nothing else.
//
// Services are reached one way: by type. The platform's assembly
// (engine/platform/runtime) provides each one with Provide<T>, and marks with
// Require<T> those the game cannot run without; no scene is built while one of
// those is missing, so in a running game Get<T> always finds them. Find<T> is
// for what may be absent: the optional services (an ad network, the quit
// control, a texture uploader: a platform may have none, and the game then goes
// on without rewarded videos, a quit button or pictures of videos), and, in
// engine modules, any service a module can do without — a module's tests build
// a bare Engine with that module alone.

#include <array>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/AppLifecycle.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameSystem.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"

namespace engine {

class GameObject;
class TransformObserver;
class Transform;
struct TemplateRef;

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
  /// Paused while the app is off the screen (see AppLifecycle.h); the platform drives it.
  AppLifecycle app;

  /// Makes `service` the engine's T (not owned); it replaces an earlier one.
  /// T is always named: `Provide<Device>(device)`, never deduced.
  template <class T>
  void Provide(std::type_identity_t<T>& service) {
    services[std::type_index(typeid(T))] = &service;
    if constexpr (std::is_same_v<T, TransformObserver>) observer = &service;
  }
  /// Takes back `service` if it is still the engine's T (a newer one stays).
  template <class T>
  void Withdraw(const std::type_identity_t<T>& service) {
    auto it = services.find(std::type_index(typeid(T)));
    if (it == services.end() || it->second != &service) return;
    services.erase(it);
    if constexpr (std::is_same_v<T, TransformObserver>) observer = nullptr;
  }
  /// A service the game cannot run without. Missing, it is a fault of the
  /// assembly: logged as "engine service missing: T", and the process aborts.
  template <class T>
  T& Get() const {
    T* service = Find<T>();
    if (!service) MissingService(typeid(T));
    return *service;
  }
  /// An optional service, or null when the platform provides none.
  template <class T>
  T* Find() const {
    if constexpr (std::is_same_v<T, TransformObserver>) {
      return observer;  // asked on every move of a transform: no lookup
    } else {
      auto it = services.find(std::type_index(typeid(T)));
      return it == services.end() ? nullptr : static_cast<T*>(it->second);
    }
  }
  /// Marks T as a service the game cannot run without (see MissingServices).
  template <class T>
  void Require() {
    required.emplace_back(typeid(T));
  }
  /// "engine service missing: T" for each required service not provided now,
  /// in the order they were required. The scene manager builds no scene while
  /// this is not empty.
  std::vector<std::string> MissingServices() const;

  /// Puts `system` in its slot of the frame (replacing an earlier one there).
  void SetSystem(SystemSlot slot, FrameSystem& system);
  /// Empties `slot` if `system` still holds it.
  void RemoveSystem(SystemSlot slot, const FrameSystem& system);
  /// The system in `slot`, or null.
  FrameSystem* System(SystemSlot slot) const { return systems[static_cast<size_t>(slot)]; }

  /// Runs one frame of `dt` real seconds. The only place the frame order is
  /// written, including the order of the systems within each phase. Nothing
  /// runs while `app` is paused; the frame after a resume runs at most one
  /// fixed step's time.
  void Frame(float dt);

  /// Builds a template and makes it live, at its own local pose under `parent`.
  GameObject* Instantiate(const TemplateRef& ref, Transform* parent = nullptr);
  /// Builds a template at a world position and rotation, optionally under a parent.
  GameObject* Instantiate(const TemplateRef& ref, Vec3 position, Quat rotation, Transform* parent = nullptr);
  /// Destroys at the end of the frame; callbacks stop at once.
  void Destroy(GameObject* go);
  void Destroy(Component* c);

 private:
  /// A world pose an instance starts at, given to it before it goes live.
  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  /// What both Instantiate overloads do; `pose` null keeps the template's own.
  GameObject* Build(const TemplateRef& ref, Transform* parent, const Pose* pose);
  void RunFixedSteps();

  [[noreturn]] static void MissingService(const std::type_info& type);

  std::array<FrameSystem*, static_cast<size_t>(SystemSlot::Count)> systems{};
  std::unordered_map<std::type_index, void*> services;
  std::vector<std::type_index> required;
  TransformObserver* observer = nullptr;
  double accumulator = 0;
};

}  // namespace engine
