#pragma once
// An axis-aligned box trigger area on a canvas; `size` is full extents in canvas pixels.

#include "engine/physics/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
  ENGINE_COMPONENT(BoxCollider2D)
 public:
  Vec2 size{1, 1};

  static void Reflect(TypeBuilder<BoxCollider2D>& t) {
    ReflectCollider2D(t);
    t.FIELD(size);
  }
  Area WorldArea() const override;
};

}  // namespace engine
