#pragma once
// A capsule along one local axis (`direction` 0 = x, 1 = y, 2 = z); `height`
// is end to end, caps included, so a height below 2 * radius makes a sphere.

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.f;
  int direction = 1;

  static void Reflect(TypeBuilder<CapsuleCollider>& t) {
    ReflectCollider(t);
    t.FIELD(radius).FIELD(height).FIELD(direction);
  }
  Shape GetShape() const override {
    Shape s;
    s.kind = Shape::Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.axis = direction;
    return s;
  }
};

}  // namespace engine
