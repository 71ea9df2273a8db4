/*
 * Places 2D trigger areas, tests pairs of them for overlap and keeps the collider registered with
 * the physics world while enabled. Concrete colliders build their Area from Placement, and Overlap
 * compares two such areas without needing the colliders.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

bool Collider2D::Overlap(const Area& a, const Area& b) {
  if (a.circle && b.circle) {
    const Vec2 d = a.center - b.center;
    const float r = a.radius + b.radius;
    // Comparing squares avoids a square root.
    return d.x * d.x + d.y * d.y <= r * r;
  }
  if (!a.circle && !b.circle) {
    return std::fabs(a.center.x - b.center.x) <= a.halfSize.x + b.halfSize.x &&
           std::fabs(a.center.y - b.center.y) <= a.halfSize.y + b.halfSize.y;
  }
  // A box and a circle: the box's point nearest the circle's centre.
  const Area& box = a.circle ? b : a;
  const Area& circle = a.circle ? a : b;
  const Vec2 lo = box.center - box.halfSize;
  const Vec2 hi = box.center + box.halfSize;
  // A centre inside the box clamps to itself, giving distance 0. With x from -1 to 1, a circle at
  // x = 3 of radius 2 just touches: 4 <= 4.
  const Vec2 nearest{std::clamp(circle.center.x, lo.x, hi.x),
                     std::clamp(circle.center.y, lo.y, hi.y)};
  const Vec2 d = circle.center - nearest;
  return d.x * d.x + d.y * d.y <= circle.radius * circle.radius;
}

void Collider2D::Placement(Vec2& center, Vec2& scale) const {
  const Transform& t = GetTransform();
  const Vec3 p = t.Position();
  const Vec3 s = t.LossyScale();
  scale = {std::fabs(s.x), std::fabs(s.y)};
  // The offset keeps the scale's sign so mirroring moves it across: offset 3 at scale -2 shifts by
  // -6.
  center = {p.x + offset.x * s.x, p.y + offset.y * s.y};
}

void Collider2D::OnEnable() {
  if (PhysicsWorld* w = GetEngine().Find<PhysicsWorld>()) w->AddCollider2D(*this);
}

void Collider2D::OnDisable() {
  if (world) world->RemoveCollider2D(*this);
}

Collider2D::~Collider2D() {
  if (world) world->RemoveCollider2D(*this);
}

}  // namespace engine
