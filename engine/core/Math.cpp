/*
 * Builds projection and view matrices and inverts general 4x4 ones. Both projections expect a
 * camera looking down negative z, which is the space LookAt produces, and map depth to -1..1, so
 * they combine as projection * view. Each function fills a fresh Mat4, which starts as the
 * identity.
 */
#include "engine/core/Math.h"

namespace engine {

Mat4 Mat4::Perspective(float fovY, float aspect, float n, float f) {
  Mat4 o;
  float t = 1.f / std::tan(fovY * 0.5f);
  // Clears the identity's ones; a leftover m[15] = 1 would add to the w that m[11] sets to -z.
  for (int i = 0; i < 16; ++i) o.m[i] = 0;
  o.m[0] = t / aspect;
  o.m[5] = t;
  o.m[10] = (f + n) / (n - f);
  o.m[11] = -1;
  // With n = 1 and f = 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives
  // 3 / 3 = 1.
  o.m[14] = 2 * f * n / (n - f);
  return o;
}

Mat4 Mat4::LookAt(Vec3 eye, Vec3 target, Vec3 up) {
  Vec3 f = (target - eye).Normalized();
  // Needs `up` not parallel to the view direction and `eye` apart from `target`; otherwise the
  // cross product is zero and the matrix singular.
  Vec3 s = Cross(f, up).Normalized();
  Vec3 u = Cross(s, f);
  Mat4 o;
  o.m[0] = s.x; o.m[4] = s.y; o.m[8] = s.z;
  o.m[1] = u.x; o.m[5] = u.y; o.m[9] = u.z;
  o.m[2] = -f.x; o.m[6] = -f.y; o.m[10] = -f.z;
  // The eye's coordinates along the three axes, negated, so that the eye itself lands on the
  // origin.
  o.m[12] = -Dot(s, eye);
  o.m[13] = -Dot(u, eye);
  o.m[14] = Dot(f, eye);
  return o;
}

Mat4 Mat4::Ortho(float l, float r, float b, float t, float n, float f) {
  Mat4 o;
  o.m[0] = 2 / (r - l);
  o.m[5] = 2 / (t - b);
  o.m[10] = -2 / (f - n);
  // With l = 0 and r = 800, m[0] is 2/800 and this is -1, so x = 0 maps to -1 and x = 800 to 1.
  o.m[12] = -(r + l) / (r - l);
  o.m[13] = -(t + b) / (t - b);
  o.m[14] = -(f + n) / (f - n);
  return o;
}

Mat4 Mat4::Inverse() const {
  // General 4x4 inverse by cofactors.
  const float* a = m;
  Mat4 o;
  float* inv = o.m;
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the first column, reusing cofactors already stored in transposed position,
  // before the division changes them.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Only an exact zero counts as singular and yields the identity, which a caller can't tell from
  // a real result; a tiny determinant still divides through.
  if (det == 0) return Mat4{};
  for (int i = 0; i < 16; ++i) inv[i] /= det;
  return o;
}

}  // namespace engine
