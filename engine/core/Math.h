/*
 * Supplies the vector, quaternion, colour and matrix arithmetic that poses and cameras are built
 * from. Angles become quaternions through AxisAngle or FromEuler, and TRS turns a quaternion with
 * a position and scale into a matrix that transforms points and vectors. Products of quaternions
 * and of matrices read right to left: in a * b, b acts first. Rotations are assumed to be unit
 * quaternions and are not renormalised here.
 */
#pragma once
// Small value types for positions, rotations and colours. Column-major 4x4
// matrices, right-handed axes: x right, y up, z forward along the track.

#include <algorithm>
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.f;
constexpr float kRadToDeg = 180.f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // A zero vector stays zero instead of becoming NaN, so callers can't count on a unit result.
  Vec3 Normalized() const { float l = Length(); return l > 0 ? *this / l : Vec3{}; }
};

constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

/// a + (b - a) * t with t limited to 0..1.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  // Beyond the ends the result stays at the end: t = 1.5 gives the same as t = 1.
  t = std::clamp(t, 0.f, 1.f);
  return a + (b - a) * t;
}

/// Moves `current` toward `target` by at most `maxStep`, never overshooting.
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxStep) {
  Vec3 d = target - current;
  float len = d.Length();
  // From 0 toward 10, a step of 3 gives 3 and a step of 12 gives exactly 10. The zero test matters
  // for a negative step, which would otherwise divide by zero when already at the target.
  if (len <= maxStep || len == 0.f) return target;
  return current + d / len * maxStep;
}

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  // Not commutative: (a * b).Rotate(v) equals a.Rotate(b.Rotate(v)) for unit quaternions.
  constexpr Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 Rotate(Vec3 v) const {
    Vec3 q{x, y, z};
    // Expanded form of q * v * inverse(q), costing two cross products. A quarter turn about y
    // takes (0, 0, 1) to (1, 0, 0): t is about (1.414, 0, 0), t * w adds (1, 0, 0) and the last
    // term adds (0, 0, -1).
    Vec3 t = Cross(q, v) * 2.f;
    return v + t * w + Cross(q, t);
  }
  // The conjugate, which is the inverse only at unit length.
  constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
  constexpr bool operator==(const Quat&) const = default;

  static Quat AxisAngle(Vec3 axis, float radians) {
    // The axis may have any length; a zero axis gives a quaternion that leaves vectors unrotated.
    Vec3 a = axis.Normalized() * std::sin(radians * 0.5f);
    return {a.x, a.y, a.z, std::cos(radians * 0.5f)};
  }
  /// Euler angles in degrees, applied z, then x, then y (yaw last), the usual
  /// convention of component engines for cameras and props.
  static Quat FromEuler(Vec3 degrees) {
    Quat qx = AxisAngle({1, 0, 0}, degrees.x * kDegToRad);
    Quat qy = AxisAngle({0, 1, 0}, degrees.y * kDegToRad);
    Quat qz = AxisAngle({0, 0, 1}, degrees.z * kDegToRad);
    return qy * qx * qz;
  }
  /// Inverse of FromEuler; angles in degrees within 0..360.
  Vec3 ToEuler() const {
    float sinX = 2.f * (w * x - y * z);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.f, 1.f);
    // Pitch comes out within -90..90 before wrapping, so the angles may differ from those given to
    // FromEuler while the rotation is the same: (120, 0, 0) returns as (60, 180, 180).
    float ex = std::asin(sinX);
    float ey, ez;
    if (std::fabs(sinX) < 0.9999f) {
      ey = std::atan2(2.f * (w * y + x * z), 1.f - 2.f * (x * x + y * y));
      ez = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (x * x + z * z));
    } else {
      // Looking almost straight up or down (pitch beyond about 89.2 degrees), yaw and roll turn
      // about the same axis and can't be told apart. Roll is set to 0 and yaw takes the combined
      // turn: (90, 50, 20) returns as (90, 30, 0).
      ey = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z));
      ez = 0.f;
    }
    auto wrap = [](float deg) {
      float r = std::fmod(deg, 360.f);
      // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here.
      return r < 0 ? r + 360.f : r;
    };
    return {wrap(ex * kRadToDeg), wrap(ey * kRadToDeg), wrap(ez * kRadToDeg)};
  }
};

/// Column-major 4x4 matrix (m[col*4 + row]), as GL expects.
struct Mat4 {
  // LookAt and Ortho write only some elements and rely on this identity for the rest.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Equals translation * rotation * scale: each rotated axis is a column multiplied by its own
  // scale, so scaling happens along the object's axes before it is turned.
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s) {
    Mat4 o;
    float xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
    float xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
    float wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
    o.m[0] = (1 - 2 * (yy + zz)) * s.x;
    o.m[1] = (2 * (xy + wz)) * s.x;
    o.m[2] = (2 * (xz - wy)) * s.x;
    o.m[3] = 0;
    o.m[4] = (2 * (xy - wz)) * s.y;
    o.m[5] = (1 - 2 * (xx + zz)) * s.y;
    o.m[6] = (2 * (yz + wx)) * s.y;
    o.m[7] = 0;
    o.m[8] = (2 * (xz + wy)) * s.z;
    o.m[9] = (2 * (yz - wx)) * s.z;
    o.m[10] = (1 - 2 * (xx + yy)) * s.z;
    o.m[11] = 0;
    o.m[12] = t.x;
    o.m[13] = t.y;
    o.m[14] = t.z;
    o.m[15] = 1;
    return o;
  }
  Mat4 operator*(const Mat4& b) const {
    Mat4 o;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        float v = 0;
        // Row r of this matrix times column c of `b`; the sum goes to a separate result, so
        // neither operand changes while still being read.
        for (int k = 0; k < 4; ++k) v += m[k * 4 + r] * b.m[c * 4 + k];
        o.m[c * 4 + r] = v;
      }
    return o;
  }
  // Computes no w and does no perspective divide, so it suits TRS and view matrices, not
  // Perspective ones.
  Vec3 TransformPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Leaves out the translation, for directions and offsets; scale still applies, so a unit vector
  // may not stay unit.
  Vec3 TransformVector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }
  static Mat4 Perspective(float fovYRadians, float aspect, float zNear, float zFar);
  static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);
  static Mat4 Ortho(float l, float r, float b, float t, float n, float f);
  Mat4 Inverse() const;
};

}  // namespace engine
