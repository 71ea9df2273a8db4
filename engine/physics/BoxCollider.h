#pragma once
// A box collider; `size` is the box's full extents in local units. Box
// colliders come from a pool of their own: a stack carries hundreds of
// thousands of them.

#include "engine/core/BlockPool.h"
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider, public Pooled<BoxCollider> {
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
