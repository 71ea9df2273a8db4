/*
 * Halves the scaled full extents: size.x of 4 or -4 at scale 2 gives 4.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

namespace engine {

Collider2D::Area BoxCollider2D::WorldArea() const {
  Area a;
  Vec2 scale;
  Placement(a.center, scale);
  a.halfSize = {std::fabs(size.x) * scale.x * 0.5f, std::fabs(size.y) * scale.y * 0.5f};
  return a;
}

}  // namespace engine
