#pragma once
// A circular trigger area on a canvas; under non-uniform scale the radius follows the larger axis.

#include "engine/physics/Collider2D.h"

namespace engine {

class CircleCollider2D : public Collider2D {
  ENGINE_COMPONENT(CircleCollider2D)
 public:
  float radius = 0.5f;

  static void Reflect(TypeBuilder<CircleCollider2D>& t) {
    ReflectCollider2D(t);
    t.FIELD(radius);
  }
  Area WorldArea() const override;
};

}  // namespace engine
