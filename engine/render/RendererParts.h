#pragma once
// What the renderer's files share, included by them only: the layouts of what
// it uploads, its GPU resources, its per-frame scratch and the small matrix
// helpers the passes use. Renderer.cpp holds the public API, RendererResources.cpp
// the set-up and uploads, RendererPasses.cpp the passes and RendererTextCache.cpp
// the cache of rasterised texts.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/GlProgram.h"
#include "engine/render/MeshData.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRasterizer.h"

namespace engine {

class MeshLibrary;

namespace renderer_parts {

// Vertex of an uploaded mesh (locations 0..3 of the mesh shaders).
struct MeshVertex {
  float position[3];
  float normal[3];
  uint8_t color[4];
  float outlineNormal[3];
};

// Per-instance data of a mesh item (locations 4..8).
struct InstanceRecord {
  float model[16];
  float color[4];
};
constexpr GLuint kInstanceFirstLocation = 4;

// Chromium's software WebGL (SwiftShader, what the browser tests draw with)
// silently drops an instanced draw of more than about 2^14 indices times
// instances: 19 cones of 840 indices drew, 20 drew nothing, with no GL error.
// The browser build splits larger groups into draws under that size; other
// builds draw each group at once.
#ifdef __EMSCRIPTEN__
constexpr int kMaxInstancedIndices = 1 << 14;
#else
constexpr int kMaxInstancedIndices = std::numeric_limits<int>::max();
#endif

struct TrailVertex {
  float position[3];
  float color[4];
};

struct ParticleInstance {
  float positionSize[4];
  float color[4];
  float rotation;
};

struct UiVertex {
  float position[2];
  float uv[2];
  uint8_t color[4];
  float local[2];
  float shape[3];  // half width, half height, corner radius
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  bool doubleSided = false;
  Vec3 centre;
  float radius = 0;
};

struct Texture {
  GLuint gl = 0;
  int width = 0, height = 0;
};

struct CachedText {
  GLuint texture = 0;
  int width = 0, height = 0;
  uint64_t lastFrame = 0;
};

// A run of UI quads sharing a texture.
struct UiBatch {
  GLuint texture;
  bool alpha;  // the texture holds coverage only (text)
  int first, count;
};

// A run of instances drawn with one call.
struct Group {
  MeshId mesh = kNoMesh;
  bool mirrored = false;
  int first = 0;
  int count = 0;
};

struct Plane {
  float a, b, c, d;
};

inline uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

inline float Determinant3(const Mat4& m) {
  Vec3 c0{m.m[0], m.m[1], m.m[2]}, c1{m.m[4], m.m[5], m.m[6]}, c2{m.m[8], m.m[9], m.m[10]};
  return Dot(c0, Cross(c1, c2));
}

inline float Determinant4(const Mat4& mat) {
  const float* a = mat.m;
  auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
    auto at = [&](int r, int c) { return a[c * 4 + r]; };
    return at(r0, c0) * (at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1)) -
           at(r0, c1) * (at(r1, c0) * at(r2, c2) - at(r1, c2) * at(r2, c0)) +
           at(r0, c2) * (at(r1, c0) * at(r2, c1) - at(r1, c1) * at(r2, c0));
  };
  // Expansion along the first row.
  return a[0] * det3(1, 2, 3, 1, 2, 3) - a[4] * det3(1, 2, 3, 0, 2, 3) +
         a[8] * det3(1, 2, 3, 0, 1, 3) - a[12] * det3(1, 2, 3, 0, 1, 2);
}

inline float MaxScale(const Mat4& m) {
  auto len = [&](int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
  };
  return std::max({len(0), len(1), len(2)});
}

// The six planes of the view volume, normals pointing inward (Gribb-Hartmann).
inline void FrustumPlanes(const Mat4& vp, Plane (&planes)[6]) {
  auto row = [&](int r) { return Plane{vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]}; };
  Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Plane p, Plane q, float s) {
    return Plane{p.a + s * q.a, p.b + s * q.b, p.c + s * q.c, p.d + s * q.d};
  };
  planes[0] = add(r3, r0, 1);
  planes[1] = add(r3, r0, -1);
  planes[2] = add(r3, r1, 1);
  planes[3] = add(r3, r1, -1);
  planes[4] = add(r3, r2, 1);
  planes[5] = add(r3, r2, -1);
  for (Plane& p : planes) {
    float l = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (l > 0) p = {p.a / l, p.b / l, p.c / l, p.d / l};
  }
}

inline bool SphereVisible(const Plane (&planes)[6], Vec3 c, float r) {
  for (const Plane& p : planes)
    if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
  return true;
}

inline void SetColor3(GLint location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace renderer_parts

using namespace renderer_parts;

struct Renderer::Impl {
  const MeshLibrary* library = nullptr;
  RendererOptions options;
  bool ready = false;

  GlProgram meshProgram, outlineProgram, skyProgram, trailProgram, particleProgram, labelProgram,
      uiProgram;
  std::vector<GpuMesh> meshes;

  GLuint instanceBuffer = 0;
  GLuint emptyVao = 0;
  GLuint cornerBuffer = 0;  // the unit square, as a triangle strip
  GLuint trailVao = 0, trailBuffer = 0, trailIndexBuffer = 0;
  GLuint particleVao = 0, particleBuffer = 0;
  GLuint labelVao = 0;
  GLuint uiVao = 0, uiBuffer = 0;
  GLuint whiteTexture = 0;

  std::unordered_map<TextureId, Texture> textures;
  TextureId nextTexture = 1;

  std::unique_ptr<TextRasterizer> rasterizer;
  std::unordered_map<std::string, CachedText> textCache;
  uint64_t frameIndex = 0;

  RenderStats stats;
  int viewportWidth = 0, viewportHeight = 0;

  // Scratch kept between frames so their memory is reused.
  std::vector<int> visible, blended, order, outlined;
  std::vector<int> bucketStart, bucketCursor;
  std::vector<InstanceRecord> instances;
  std::vector<Group> opaqueGroups, blendedGroups;
  std::vector<TrailVertex> trailVertices;
  std::vector<uint32_t> trailIndices;
  std::vector<ParticleInstance> particles;
  std::vector<UiVertex> uiVertices;
  std::vector<UiBatch> uiBatches;

  // Per frame.
  Mat4 viewProj;
  bool viewMirrored = false;

  bool Init();
  void Shutdown();
  void SyncMeshes();
  void UploadMesh(const MeshData& data, GpuMesh& gpu);

  void DrawSky(const RenderFrame& frame);
  void GatherMeshes(const RenderFrame& frame);
  void BindInstances(int first);
  void DrawGroups(const std::vector<Group>& groups);
  void DrawOutlines(const RenderFrame& frame);
  void DrawTrails(const RenderFrame& frame);
  void DrawParticles(const RenderFrame& frame);
  void DrawLabels(const RenderFrame& frame);
  void DrawUi(const RenderFrame& frame);
  void SetLighting(GlProgram& program, const RenderFrame& frame);

  const CachedText* Text(const std::string& text, int fontPx, int wrapPx, TextAlign align);
  void EvictTexts();
};


}  // namespace engine
