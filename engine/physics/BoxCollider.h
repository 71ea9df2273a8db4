#pragma once
// A box collider; `size` is the box's full extents in local units.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  Vec3 size{1, 1, 1};

  static void Reflect(TypeBuilder<BoxCollider>& t) {
    ReflectCollider(t);
    t.FIELD(size);
  }
  Shape GetShape() const override {
    Shape s;
    s.kind = Shape::Kind::Box;
    s.size = size;
    return s;
  }
};

}  // namespace engine
