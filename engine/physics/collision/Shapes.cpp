// The shape cache (ShapeCache.h), and CollisionScene bringing a collider's
// shape up to its fields and scale.

#include "engine/physics/collision/SceneState.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"

namespace engine {

Hull collision::ShapeCache::HullFor(const std::string& mesh) {
  HullEntry& e = hulls[mesh];
  const unsigned gen = MeshCollider::ProviderGeneration();
  if (e.hull && e.generation == gen) return e.hull->points.empty() ? nullptr : e.hull;
  e.generation = gen;
  e.hull = std::make_shared<HullData>();
  std::vector<Vec3> pts = MeshCollider::MeshPoints(mesh);
  if (!pts.empty()) {
    btConvexHullComputer computer;
    computer.compute(&pts[0].x, static_cast<int>(sizeof(Vec3)), static_cast<int>(pts.size()), 0, 0);
    std::vector<btVector3>& out = e.hull->points;
    for (int i = 0; i < computer.vertices.size(); ++i) out.push_back(computer.vertices[i]);
    if (!out.empty()) {
      e.hull->lo = e.hull->hi = out[0];
      for (const btVector3& p : out) {
        e.hull->lo.setMin(p);
        e.hull->hi.setMax(p);
      }
    }
  }
  if (e.hull->points.empty()) {
    Log::Warning("MeshCollider: no points for mesh '", mesh, "'; using a unit box");
    return nullptr;
  }
  return e.hull;
}

std::unique_ptr<btCollisionShape> collision::ShapeCache::MakeShape(const Collider::Shape& d, Vec3 scale) {
  // Built at the unscaled size and scaled, so a scale change can be made in place.
  auto box = [&](Vec3 size) {
    return std::unique_ptr<btCollisionShape>(MakeBox(BoxScaled(BoxBase(size), scale)));
  };
  switch (d.kind) {
    case Collider::Shape::Kind::Box:
      return box(d.size);
    case Collider::Shape::Kind::Sphere: {
      float r = std::fabs(d.radius) * std::max({scale.x, scale.y, scale.z});
      return std::make_unique<btSphereShape>(std::max(r, kMinExtent));
    }
    case Collider::Shape::Kind::Capsule: {
      const int axis = std::clamp(d.axis, 0, 2);
      const float s[3] = {scale.x, scale.y, scale.z};
      const float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float r = std::max(std::fabs(d.radius) * radial, kMinExtent);
      const float cylinder = std::max(0.f, std::fabs(d.height) * s[axis] - 2 * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case Collider::Shape::Kind::ConvexMesh: {
      Hull hull = HullFor(d.mesh);
      if (!hull) return box({1, 1, 1});
      return std::make_unique<HullShape>(std::move(hull), ToBt(scale));
    }
  }
  return box({1, 1, 1});
}

// The collider's fields are read as they are now: when it is switched on,
// after ShapeChanged, and when a scale change needs a new shape.
bool CollisionScene::EnsureShape(ColliderProxy& proxy, Vec3 scale, bool needObject) {
  std::optional<Collider::Shape> desc;
  if (proxy.shapeStale) {
    desc = proxy.collider->GetShape();
    proxy.box = desc->kind == Collider::Shape::Kind::Box;
    proxy.boxBase = BoxBase(desc->size);
    proxy.shape.reset();
    proxy.hullShape = nullptr;
    proxy.shapeStale = false;
  } else if (scale == proxy.scale && (proxy.shape || (proxy.box && !needObject))) {
    return false;
  }
  proxy.scale = scale;
  if (proxy.box) {
    proxy.boxHalf = BoxScaled(proxy.boxBase, scale);
    if (proxy.shape)
      Resize(*static_cast<btBoxShape*>(proxy.shape.get()), proxy.boxHalf);
    else if (needObject)
      proxy.shape = MakeBox(proxy.boxHalf);
    return true;
  }
  // Scale tweens change shapes every step: hulls rescale in place.
  if (proxy.hullShape) {
    proxy.hullShape->SetScale(ToBt(scale));
    return true;
  }
  proxy.shape = s->shapes.MakeShape(desc ? *desc : proxy.collider->GetShape(), scale);
  proxy.hullShape = dynamic_cast<HullShape*>(proxy.shape.get());
  return true;
}

// A collider's shape for a shape test: its own, or for a box without one a
// scratch box of its size (`slot` 0 or 1, so two can be asked at once).
const btCollisionShape* collision::ShapeCache::ShapeOf(const ColliderProxy& proxy, int slot) {
  if (proxy.shape) return proxy.shape.get();
  Resize(scratchBoxes[slot], proxy.boxHalf);
  return &scratchBoxes[slot];
}

bool collision::ShapeCache::Touching(const btCollisionObject& a, const btCollisionShape* sa,
                                     const btTransform& ta, const btCollisionObject& b,
                                     const btCollisionShape* sb, const btTransform& tb,
                                     btScalar slop) {
  // Two boxes lined up with each other touch where their bounds in one's
  // frame do: exactly, with no rounding at the corners.
  if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE && sb->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btTransform rel = ta.inverseTimes(tb);
    if (AxisAligned(rel.getBasis()))
      return WithinSlop(BoundsIn(sa, btTransform::getIdentity()), BoundsIn(sb, rel), slop);
  }
  // All our shapes are convex: a distance query between their cores (without
  // margins) answers "touching?" without the penetration depth a contact needs.
  const auto* ca = static_cast<const btConvexShape*>(sa);
  const auto* cb = static_cast<const btConvexShape*>(sb);
  const btScalar reach = ca->getMargin() + cb->getMargin() + slop;
  btGjkEpaSolver2::sResults r;
  if (btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), r)) {
    // GJK's distance is that of two points on the shapes, so never too short,
    // but it can stop a few centimetres too long (a thin hull under an uneven
    // scale, turned): runs from other starts settle a near miss.
    if (r.distance <= reach) return true;
    if (r.distance > reach + kNearMiss) return false;
    const btVector3 starts[] = {r.witnesses[1] - r.witnesses[0], {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const btVector3& start : starts) {
      btGjkEpaSolver2::sResults again;
      if (btGjkEpaSolver2::Distance(ca, ta, cb, tb, start, again)) {
        if (again.distance <= reach) return true;
      } else if (again.status == btGjkEpaSolver2::sResults::Penetrating) {
        return true;
      }
    }
    return false;
  }
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
  // A degenerate case for the distance query: ask for contact points instead.
  btCollisionObjectWrapper wa(nullptr, sa, &a, ta, -1, -1);
  btCollisionObjectWrapper wb(nullptr, sb, &b, tb, -1, -1);
  btCollisionAlgorithm* algorithm =
      dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!algorithm) return false;
  TouchResult result(&wa, &wb, slop);
  algorithm->processCollision(&wa, &wb, world.getDispatchInfo(), &result);
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return result.touching;
}

}  // namespace engine
