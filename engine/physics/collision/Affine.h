#pragma once
// Poses in a body's frame with scale and skew kept (a carried subtree's move),
// and the world matrices they are read from.

#include <btBulletCollisionCommon.h>

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine::collision {

// A pose in a body's frame with scale (and any skew) kept: a 3x3 map and an offset.
struct Affine {
  btMatrix3x3 m = btMatrix3x3::getIdentity();
  btVector3 t{0, 0, 0};
};

// `a` after `b`.
inline Affine Then(const Affine& a, const Affine& b) { return {a.m * b.m, a.m * b.t + a.t}; }

inline bool Invert(const Affine& a, Affine& out) {
  if (std::fabs(a.m.determinant()) < 1e-12f) return false;
  out.m = a.m.inverse();
  out.t = -(out.m * a.t);
  return true;
}

// The bounds of a box's image.
inline btDbvtVolume Map(const Affine& a, const btDbvtVolume& v) {
  return btDbvtVolume::FromCE(a.m * v.Center() + a.t, a.m.absolute() * v.Extents());
}

// Map for an `a` whose map is diagonal, in the same arithmetic: the zero
// entries add nothing.
inline btDbvtVolume MapDiagonal(const Affine& a, const btDbvtVolume& v) {
  const btVector3 c = v.Center(), e = v.Extents();
  const btScalar x = a.m[0][0], y = a.m[1][1], z = a.m[2][2];
  return btDbvtVolume::FromCE(btVector3(x * c.x() + a.t.x(), y * c.y() + a.t.y(), z * c.z() + a.t.z()),
                              btVector3(std::fabs(x) * e.x(), std::fabs(y) * e.y(), std::fabs(z) * e.z()));
}

// An object's world matrix in the frame of a body at `body`.
inline Affine InBody(const btTransform& body, const Mat4& w) {
  const btMatrix3x3 world(w.m[0], w.m[4], w.m[8], w.m[1], w.m[5], w.m[9], w.m[2], w.m[6], w.m[10]);
  const btMatrix3x3 back = body.getBasis().transpose();
  return {back * world, back * (btVector3(w.m[12], w.m[13], w.m[14]) - body.getOrigin())};
}

// A world matrix worked out without filling the transform's cache: a stale
// root that stays uncached stays dirty, so the moves of its ancestors and its
// own wobbles stop there instead of walking its whole subtree each time.
inline Mat4 UncachedWorld(const Transform& t) {
  const Mat4 local = Mat4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
  return t.Parent() ? t.Parent()->LocalToWorld() * local : local;
}

// Whether a world matrix's axes are square to each other (no skew).
inline bool Square(const Mat4& m) {
  const btVector3 c[3] = {
      {m.m[0], m.m[1], m.m[2]}, {m.m[4], m.m[5], m.m[6]}, {m.m[8], m.m[9], m.m[10]}};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (c[i].dot(c[j]) * c[i].dot(c[j]) > 1e-8f * c[i].length2() * c[j].length2()) return false;
  return true;
}

}  // namespace engine::collision
