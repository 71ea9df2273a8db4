#pragma once
// A trigger area for UI objects, in canvas space: the object's world x, y
// (UI transforms hold canvas pixels) plus `offset`, sized by the object's lossy
// scale; rotation is ignored. Each fixed step, pairs of active 2D colliders
// that start to overlap send OnTriggerEnter2D(other) to all components of both
// objects. No body is needed on either side.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

class Collider2D : public Component {
  ENGINE_COMPONENT(Collider2D)
 public:
  bool isTrigger = false;
  Vec2 offset{};

  /// The area in canvas space: an axis-aligned box or a circle.
  struct Area {
    bool circle = false;
    Vec2 center;
    Vec2 halfSize;     // box
    float radius = 0;  // circle
  };
  /// This collider's area now.
  virtual Area WorldArea() const = 0;
  /// Whether two areas overlap (touching edges count).
  static bool Overlap(const Area& a, const Area& b);

  void OnEnable() final;
  void OnDisable() final;
  ~Collider2D() override;

 protected:
  /// Registers the fields every 2D collider has; concrete types call it from Reflect.
  template <class T>
  static void ReflectCollider2D(TypeBuilder<T>& t) {
    t.Field("isTrigger", static_cast<bool T::*>(&T::isTrigger));
    t.Field("offset", static_cast<Vec2 T::*>(&T::offset));
  }
  /// World x, y of the object plus the scaled offset, and the lossy scale's x, y.
  void Placement(Vec2& center, Vec2& scale) const;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world = nullptr;  // set while registered
  uint32_t id = 0;                // fresh on each registration, so re-enabling gives fresh enters
};

}  // namespace engine
