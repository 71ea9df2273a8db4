#pragma once
// Builds MeshData from simple solids (boxes, surfaces of revolution, tori) so
// the game's props can be made in code. Each solid is placed by the current
// transform and painted with the current colour.

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshData.h"

namespace engine {

/// A point of a profile turned around the Y axis: distance from the axis, height.
struct LathePoint {
  float radius = 0;
  float y = 0;
};

class MeshBuilder {
 public:
  /// Colour of a lathe quad by profile segment (bottom up) and angular segment.
  using FaceColor = std::function<Color(int ring, int segment)>;

  /// Colour for the vertices of the solids added from now on.
  void SetColor(Color c) { color = c; }
  /// Placement of the solids added from now on (identity at first).
  void SetTransform(const Mat4& m) { transform = m; }
  /// Back to no placement.
  void ResetTransform() { transform = Mat4{}; }

  /// An axis-aligned box with flat faces.
  void Box(Vec3 center, Vec3 size);
  /// A box with one colour per face, in the order +X, -X, +Y, -Y, +Z, -Z.
  void Box(Vec3 center, Vec3 size, const Color (&faceColors)[6]);
  /// A surface of revolution around Y. Lines of the profile go bottom to top with
  /// the outside on their right (counter-clockwise in the radius/height plane). A
  /// point given twice in a row makes a hard edge there; a point on the axis closes
  /// the surface. With `faceColor`, each quad gets its own colour.
  void Lathe(const std::vector<LathePoint>& profile, int segments, const FaceColor& faceColor = {});
  void Sphere(Vec3 center, float radius, int rings, int segments);
  /// A capped frustum standing on `base`, its axis along Y.
  void Cylinder(Vec3 base, float radiusBottom, float radiusTop, float height, int segments);
  /// A ring around Y through `center`.
  void Torus(Vec3 center, float majorRadius, float minorRadius, int segments, int sides);

  /// A tube along `path` with one radius per point (0 makes a point), closed by
  /// flat caps where the radius is not 0. `colors`, when not empty, gives one
  /// colour per point for stripes.
  void Tube(const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
            const std::vector<Color>& colors = {});

  /// The mesh built so far; the builder starts empty again.
  MeshData Take();

 private:
  uint32_t AddVertex(Vec3 p, Vec3 n, Color c);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);

  MeshData mesh;
  Mat4 transform;
  Color color{1, 1, 1};
};

}  // namespace engine
