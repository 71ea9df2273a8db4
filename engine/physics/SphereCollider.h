#pragma once
// A sphere collider; under non-uniform scale the radius follows the largest axis.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;

  static void Reflect(TypeBuilder<SphereCollider>& t) {
    ReflectCollider(t);
    t.FIELD(radius);
  }
  Shape GetShape() const override {
    Shape s;
    s.kind = Shape::Kind::Sphere;
    s.radius = radius;
    return s;
  }
};

}  // namespace engine
