/*
 * Builds the circle from the shared placement: radius 0.5 under scale (2, 3) becomes 1.5.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

namespace engine {

Collider2D::Area CircleCollider2D::WorldArea() const {
  Area a;
  Vec2 scale;
  Placement(a.center, scale);
  a.circle = true;
  a.radius = std::fabs(radius) * std::max(scale.x, scale.y);
  return a;
}

}  // namespace engine
