/*
 * Turns parametric solids into indexed triangles, appending everything to one mesh that the shape
 * methods share. Box, Lathe, Torus and Tube work out positions, normals and winding in local
 * space, then pass them to AddVertex and AddTriangle, which apply the current transform. Sphere
 * and Cylinder make a profile and let Lathe revolve it. Colour and transform are read while
 * vertices are added, so they must be set before the shape call and later changes leave finished
 * solids alone. Solids pile up until Take moves the mesh out.
 */
#include "engine/render/MeshBuilder.h"

#include <cmath>

namespace engine {

namespace {

Vec3 Column(const Mat4& m, int c) { return {m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}; }

// Scalar triple product of the three axis columns: its sign is negative exactly when the transform
// mirrors, which is what AddTriangle tests.
float Determinant3(const Mat4& m) { return Dot(Column(m, 0), Cross(Column(m, 1), Column(m, 2))); }

// Normals go through the cofactor matrix (the inverse transpose up to scale), so
// non-uniform scaling keeps them perpendicular to the surface.
Vec3 TransformNormal(const Mat4& m, Vec3 n) {
  Vec3 c0 = Column(m, 0), c1 = Column(m, 1), c2 = Column(m, 2);
  // With a scale of (2, 1, 1) the crosses give (1,0,0), (0,2,0) and (0,0,2), so a normal along
  // (1,1,0) becomes (1,2,0) before normalizing. The cofactors carry the determinant's sign, so a
  // mirroring transform would point the normal inward without the negation below.
  Vec3 r = Cross(c1, c2) * n.x + Cross(c2, c0) * n.y + Cross(c0, c1) * n.z;
  if (Dot(c0, Cross(c1, c2)) < 0) r = -r;
  return r.Normalized();
}

float TriangleArea(Vec3 a, Vec3 b, Vec3 c) { return Cross(b - a, c - a).Length() * 0.5f; }

}  // namespace

// Pushes to all three vertex arrays together so they stay the same length and one index addresses
// all of them. The transform is baked in here.
uint32_t MeshBuilder::AddVertex(Vec3 p, Vec3 n, Color c) {
  mesh.positions.push_back(transform.TransformPoint(p));
  mesh.normals.push_back(TransformNormal(transform, n));
  mesh.colors.push_back(c);
  return static_cast<uint32_t>(mesh.positions.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  // A mirroring transform turns the winding around; undo that so fronts stay fronts.
  if (Determinant3(transform) < 0) std::swap(b, c);
  // The indices must come from AddVertex calls made under the same transform, since the swap above
  // is decided by the transform in force now.
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

void MeshBuilder::Box(Vec3 center, Vec3 size) {
  const Color colors[6] = {color, color, color, color, color, color};
  Box(center, size, colors);
}

void MeshBuilder::Box(Vec3 center, Vec3 size, const Color (&faceColors)[6]) {
  // Each face: its normal and two in-plane axes with u x v = normal, so the
  // corners below run counter-clockwise seen from outside.
  struct Face {
    Vec3 n, u, v;
  };
  static constexpr Face faces[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  // Half extents: for size (2,4,6) the +X face gets n = (1,0,0), u = (0,2,0) and v = (0,0,3), so
  // its corners lie at x = 1 from the centre. Faces share no vertices, which keeps each one flat
  // shaded: 24 vertices and 12 triangles per box.
  Vec3 h = size * 0.5f;
  for (int f = 0; f < 6; ++f) {
    const Face& face = faces[f];
    Vec3 n = Scale(face.n, h), u = Scale(face.u, h), v = Scale(face.v, h);
    Vec3 c = center + n;
    uint32_t i0 = AddVertex(c - u - v, face.n, faceColors[f]);
    uint32_t i1 = AddVertex(c + u - v, face.n, faceColors[f]);
    uint32_t i2 = AddVertex(c + u + v, face.n, faceColors[f]);
    uint32_t i3 = AddVertex(c - u + v, face.n, faceColors[f]);
    AddTriangle(i0, i1, i2);
    AddTriangle(i0, i2, i3);
  }
}

void MeshBuilder::Lathe(const std::vector<LathePoint>& profile, int segments,
                        const FaceColor& faceColor) {
  const int n = static_cast<int>(profile.size());
  if (n < 2 || segments < 3) return;
  // Exact comparison, so a hard edge needs both copies of the point to hold identical values.
  auto same = [&](int a, int b) {
    return profile[a].radius == profile[b].radius && profile[a].y == profile[b].y;
  };
  // The direction from a to b turned a quarter to the right: a line going up (0,1) gives the
  // outward normal (1,0), one going out (1,0) gives (0,-1). The points must differ or the division
  // is by zero, hence the same() checks before each call.
  auto segmentNormal = [&](int a, int b) {
    Vec2 t{profile[b].radius - profile[a].radius, profile[b].y - profile[a].y};
    float len = std::sqrt(t.x * t.x + t.y * t.y);
    return Vec2{t.y / len, -t.x / len};
  };
  // Profile normals: the average of the two neighbouring lines, or only one of
  // them where the point is doubled (a hard edge) or ends the profile.
  std::vector<Vec2> normals(n);
  for (int i = 0; i < n; ++i) {
    bool hasPrev = i > 0 && !same(i - 1, i);
    bool hasNext = i < n - 1 && !same(i, i + 1);
    Vec2 nn{0, 0};
    if (hasPrev) nn = nn + segmentNormal(i - 1, i);
    if (hasNext) nn = nn + segmentNormal(i, i + 1);
    float len = std::sqrt(nn.x * nn.x + nn.y * nn.y);
    // The sum has no length when both neighbours are missing, as in the middle of a tripled point,
    // or when they cancel out; straight up then stands in for it.
    nn = len > 0 ? nn * (1.f / len) : Vec2{0, 1};
    // A pole of a rounded shape points straight up or down; a pointed tip (a
    // cone's) keeps the slope of its side.
    if (profile[i].radius == 0.f && std::fabs(nn.y) > 0.7f) nn = {0, nn.y > 0 ? 1.f : -1.f};
    normals[i] = nn;
  }

  auto point = [&](int i, int j) {
    float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    return Vec3{profile[i].radius * std::cos(a), profile[i].y, profile[i].radius * std::sin(a)};
  };
  auto normal = [&](int i, int j) {
    float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    return Vec3{normals[i].x * std::cos(a), normals[i].y, normals[i].x * std::sin(a)};
  };

  if (!faceColor) {
    // Shared vertices: one ring per profile point, the seam column doubled.
    uint32_t base = static_cast<uint32_t>(mesh.positions.size());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= segments; ++j) AddVertex(point(i, j), normal(i, j), color);
    // Each ring holds segments + 1 vertices because the seam is doubled. With 10 segments, point
    // (2, 3) is base + 2 * 11 + 3 = base + 25.
    auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(i * (segments + 1) + j); };
    for (int i = 0; i + 1 < n; ++i) {
      if (same(i, i + 1)) continue;
      for (int j = 0; j < segments; ++j) {
        Vec3 pa = point(i, j), pb = point(i, j + 1), pc = point(i + 1, j + 1), pd = point(i + 1, j);
        // On the axis a quad shrinks to one triangle. If point i has radius 0, pa and pb coincide
        // and this triangle is dropped; if point i + 1 has, pc and pd coincide and the next one
        // is. Areas are measured before the transform.
        if (TriangleArea(pa, pc, pb) > 1e-10f)
          AddTriangle(idx(i, j), idx(i + 1, j + 1), idx(i, j + 1));
        if (TriangleArea(pa, pd, pc) > 1e-10f)
          AddTriangle(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1));
      }
    }
    return;
  }

  // Own vertices per quad so each quad can take its own colour.
  int ring = 0;
  // The ring number passed to faceColor counts only the lines that are drawn. Doubled points are
  // skipped without raising it, so callers can number the visible bands in sequence.
  for (int i = 0; i + 1 < n; ++i) {
    if (same(i, i + 1)) continue;
    for (int j = 0; j < segments; ++j) {
      Color c = faceColor(ring, j);
      Vec3 pa = point(i, j), pb = point(i, j + 1), pc = point(i + 1, j + 1), pd = point(i + 1, j);
      uint32_t a = AddVertex(pa, normal(i, j), c);
      uint32_t b = AddVertex(pb, normal(i, j + 1), c);
      uint32_t cc = AddVertex(pc, normal(i + 1, j + 1), c);
      uint32_t d = AddVertex(pd, normal(i + 1, j), c);
      if (TriangleArea(pa, pc, pb) > 1e-10f) AddTriangle(a, cc, b);
      if (TriangleArea(pa, pd, pc) > 1e-10f) AddTriangle(a, d, cc);
    }
    ++ring;
  }
}

void MeshBuilder::Sphere(Vec3 center, float radius, int rings, int segments) {
  std::vector<LathePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
    // The poles are set to exactly 0 because sin(pi) in floats is not quite 0, and Lathe
    // recognizes a pole by comparing the radius with 0.
    profile.push_back(
        {i == 0 || i == rings ? 0.f : radius * std::sin(phi), center.y - radius * std::cos(phi)});
  }
  Mat4 saved = transform;
  // Lathe turns around the local Y axis, so the sideways offset goes into the transform while the
  // height is already in the profile. The caller's transform is put back afterwards.
  transform = transform * Mat4::TRS({center.x, 0, center.z}, {}, {1, 1, 1});
  Lathe(profile, segments);
  transform = saved;
}

void MeshBuilder::Cylinder(Vec3 base, float radiusBottom, float radiusTop, float height,
                           int segments) {
  // Runs from the bottom centre out, up the side and back to the top centre. Rim points are
  // doubled so the caps meet the side in a hard edge; a zero radius leaves out its rim, and the
  // centre point serves as the tip of a cone.
  std::vector<LathePoint> profile;
  float y0 = base.y, y1 = base.y + height;
  profile.push_back({0, y0});
  if (radiusBottom > 0) {
    profile.push_back({radiusBottom, y0});
    profile.push_back({radiusBottom, y0});
  }
  if (radiusTop > 0) {
    profile.push_back({radiusTop, y1});
    profile.push_back({radiusTop, y1});
  }
  profile.push_back({0, y1});
  Mat4 saved = transform;
  transform = transform * Mat4::TRS({base.x, 0, base.z}, {}, {1, 1, 1});
  Lathe(profile, segments);
  transform = saved;
}

void MeshBuilder::Torus(Vec3 center, float majorRadius, float minorRadius, int segments,
                        int sides) {
  if (segments < 3 || sides < 3) return;
  uint32_t base = static_cast<uint32_t>(mesh.positions.size());
  // Around the tube bottom, outside, top, inside: the lathe's orientation.
  for (int i = 0; i <= sides; ++i) {
    float phi = -kPi * 0.5f + 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    for (int j = 0; j <= segments; ++j) {
      float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      // Already unit length, so it serves both as the normal and as the offset from the tube's
      // centre line.
      Vec3 n{std::cos(phi) * std::cos(a), std::sin(phi), std::cos(phi) * std::sin(a)};
      Vec3 ringPoint{majorRadius * std::cos(a), 0, majorRadius * std::sin(a)};
      AddVertex(center + ringPoint + n * minorRadius, n, color);
    }
  }
  auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(i * (segments + 1) + j); };
  for (int i = 0; i < sides; ++i)
    for (int j = 0; j < segments; ++j) {
      AddTriangle(idx(i, j), idx(i + 1, j + 1), idx(i, j + 1));
      AddTriangle(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1));
    }
}

void MeshBuilder::Tube(const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
                       const std::vector<Color>& colors) {
  const int n = static_cast<int>(path.size());
  if (n < 2 || sides < 3 || radii.size() != path.size()) return;
  // Colours whose count differs from the path's are ignored in favour of the current colour.
  auto colorAt = [&](int i) { return colors.size() == path.size() ? colors[i] : color; };
  auto tangent = [&](int i) {
    // Inner points take the direction between both neighbours, the ends that of their single
    // segment.
    Vec3 d = path[std::min(i + 1, n - 1)] - path[std::max(i - 1, 0)];
    return d.Normalized();
  };
  // Frames carried along the path (parallel transport) so the tube does not twist.
  std::vector<Vec3> ns(n), bs(n);
  Vec3 t0 = tangent(0);
  // The seed must not be parallel to the tangent, or the cross product below vanishes; a nearly
  // vertical start therefore uses X. The double cross keeps the part of the seed perpendicular to
  // t0.
  Vec3 seed = std::fabs(t0.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  Vec3 nPrev = Cross(Cross(t0, seed), t0).Normalized();
  for (int i = 0; i < n; ++i) {
    Vec3 t = tangent(i);
    // Removes the part of the previous normal that lies along the new tangent. This needs a
    // tangent not parallel to that normal, so the path should bend gradually from point to point.
    Vec3 nn = (nPrev - t * Dot(nPrev, t)).Normalized();
    ns[i] = nn;
    // n x b = -t gives the same orientation as a lathe with the path as its axis.
    bs[i] = Cross(nn, t);
    nPrev = nn;
  }
  uint32_t base = static_cast<uint32_t>(mesh.positions.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= sides; ++j) {
      float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
      Vec3 dir = ns[i] * std::cos(a) + bs[i] * std::sin(a);
      AddVertex(path[i] + dir * radii[i], dir, colorAt(i));
    }
  auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(i * (sides + 1) + j); };
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j < sides; ++j) {
      if (radii[i] > 0 || radii[i + 1] > 0) {
        // This triangle has two corners on ring i and the next has two on ring i + 1, so each is
        // left out when its own ring has shrunk to a point.
        if (radii[i] > 0) AddTriangle(idx(i, j), idx(i + 1, j + 1), idx(i, j + 1));
        if (radii[i + 1] > 0) AddTriangle(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1));
      }
    }
  // Flat caps over open ends.
  for (int end = 0; end < 2; ++end) {
    int i = end == 0 ? 0 : n - 1;
    if (radii[i] <= 0) continue;
    Vec3 out = end == 0 ? -tangent(i) : tangent(i);
    // Caps get their own vertices because their normals point along the path, not outward from it.
    // The two ends face opposite ways, so their fans are wound in opposite orders.
    uint32_t centre = AddVertex(path[i], out, colorAt(i));
    std::vector<uint32_t> rim;
    for (int j = 0; j <= sides; ++j) {
      float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
      Vec3 dir = ns[i] * std::cos(a) + bs[i] * std::sin(a);
      rim.push_back(AddVertex(path[i] + dir * radii[i], out, colorAt(i)));
    }
    for (int j = 0; j < sides; ++j) {
      if (end == 0)
        AddTriangle(centre, rim[j], rim[j + 1]);
      else
        AddTriangle(centre, rim[j + 1], rim[j]);
    }
  }
}

MeshData MeshBuilder::Take() {
  MeshData out = std::move(mesh);
  // A moved-from mesh has no promised contents, so a fresh one replaces it. Colour and transform
  // carry over to the next mesh.
  mesh = MeshData{};
  return out;
}

}  // namespace engine
