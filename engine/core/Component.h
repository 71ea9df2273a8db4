#pragma once
// Behaviour attached to a GameObject. The engine calls, in this order over a
// component's life:
//   Awake        once, when its object is first active (or at once if created on
//                an active object). During a build (scene load, Instantiate) all
//                Awakes of the build run before any OnEnable.
//   OnEnable     each time it becomes active and enabled.
//   Start        once, before its first Update, in the frame's update phase.
//   FixedUpdate  each fixed step (0.02 s of scaled time), once started.
//   Update       each frame, once started.
//   LateUpdate   each frame after all Updates, delayed calls and routines.
//   OnDisable    when it stops being active and enabled, or when destroyed.
//   OnDestroy    once, at the end of the frame in which it was destroyed (only
//                for components that got Awake).
// Contact callbacks come from physics inside fixed steps. Within one phase
// components run in the order they were created; a build creates parents
// before children.

#include <string>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Collider;
class Collider2D;
class Engine;
class GameObject;
class Transform;

/// Declares a component type's name; pair with a static Reflect(TypeBuilder<T>&).
#define ENGINE_COMPONENT(T)                  \
 public:                                     \
  static constexpr const char* kTypeName = #T; \
  const char* TypeName() const override { return kTypeName; }

class Component : public Object {
 public:
  static constexpr const char* kTypeName = "Component";
  virtual const char* TypeName() const { return kTypeName; }

  GameObject& GetGameObject() const { return *gameObject; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled; }
  /// Switches the component on or off; OnEnable/OnDisable follow when its object is active.
  void SetEnabled(bool on);
  bool IsActiveAndEnabled() const;

  // Lifecycle callbacks (see the top of this file).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// A contact began with a trigger on either side.
  virtual void OnTriggerEnter(Collider&) { hears &= ~kHearsTriggers; }
  /// A contact began between two solid colliders.
  virtual void OnCollisionEnter(Collider&) { hears &= ~kHearsCollisions; }
  // The handlers above note, when reached, that the component has none of its
  // own, so contacts (which can come by the million) skip it from then on.
  // An override therefore never calls them.
  bool HearsTriggers() const { return hears & kHearsTriggers; }
  bool HearsCollisions() const { return hears & kHearsCollisions; }
  /// A 2D trigger area on a canvas began to overlap another.
  virtual void OnTriggerEnter2D(Collider2D&) {}

  /// Calls `method` on this component after `delay` seconds of scaled time. The
  /// method must be registered with METHOD; its name is kept for logs.
  template <class T>
  void Invoke(void (T::*method)(), float delay) {
    static_assert(std::is_base_of_v<Component, T>);
    const std::string& name = MethodName<T>(method);
    if (name.empty()) Log::Error(TypeName(), ": Invoke of a method that was never registered");
    ScheduleCall(name, [method](Component& c) { (static_cast<T&>(c).*method)(); }, delay);
  }
  /// Drops pending delayed calls of this component (all, or one method's).
  template <class T>
  void CancelInvoke(void (T::*method)()) {
    CancelCalls(MethodName<T>(method));
  }
  void CancelInvoke() { CancelCalls({}); }
  template <class T>
  bool IsInvoking(void (T::*method)()) const {
    return HasCalls(MethodName<T>(method));
  }

  /// Starts a routine owned by this component.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

  /// Bit set of the per-frame callbacks the concrete type overrides, so the
  /// frame walks only components that do something there.
  enum Callbacks : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
  // Narrow, like the switches below: with them it fills the padding after Object.
  unsigned char callbackMask = 0;

  template <class T>
  static constexpr unsigned CallbacksOf() {
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kLateUpdate;
    return m;
  }

 private:
  friend class GameObject;
  friend class Lifecycle;
  void ScheduleCall(const std::string& name, std::function<void(Component&)> call, float delay);
  void CancelCalls(const std::string& name);
  bool HasCalls(const std::string& name) const;

  // Bits: with callbackMask they fill the padding after Object.
  bool enabled : 1 = true;
  bool awoken : 1 = false;
  bool started : 1 = false;
  bool enabledCalled : 1 = false;  // OnEnable ran without a matching OnDisable yet
  bool destroyNotified : 1 = false;  // OnDestroy ran
  static constexpr unsigned char kHearsTriggers = 1, kHearsCollisions = 2;
  unsigned char hears : 2 = kHearsTriggers | kHearsCollisions;
  GameObject* gameObject = nullptr;
};

}  // namespace engine
