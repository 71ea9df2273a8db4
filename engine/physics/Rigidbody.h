#pragma once
// Makes an object and its descendants one moving body: their colliders form a
// compound in the body's space, and contacts with other colliders are reported
// (a pair of colliders reports only when at least one side has a body).
// Kinematic bodies follow their transforms. Dynamic ones fall: each fixed step
// gravity adds to `velocity` (when `useGravity`) and the velocity moves the
// object; there are no other forces and no collision response.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class CollisionScene;
class PhysicsWorld;

class Rigidbody : public Component {
  ENGINE_COMPONENT(Rigidbody)
 public:
  static constexpr float kGravity = -9.81f;

  float mass = 1.f;
  bool isKinematic = false;
  bool useGravity = true;
  bool freezePositionY = false;  // keeps the height: no vertical motion at all
  Vec3 velocity{};               // world units per second

  static void Reflect(TypeBuilder<Rigidbody>& t) {
    t.FIELD(mass).FIELD(isKinematic).FIELD(useGravity).FIELD(freezePositionY).FIELD(velocity);
  }

  void OnEnable() final;
  void OnDisable() final;
  ~Rigidbody() override;

 private:
  friend class CollisionScene;
  friend class PhysicsWorld;
  PhysicsWorld* world = nullptr;  // set while registered
  size_t worldIndex = 0;          // position in the world's body list
};

}  // namespace engine
