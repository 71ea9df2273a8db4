/*
 * Draws a RenderFrame with OpenGL ES 3. Init builds the programs, vertex arrays and shared
 * buffers, Draw runs the passes, and Shutdown frees the GL objects. Within Draw, SyncMeshes has to
 * come before GatherMeshes, which culls and sorts the mesh items into one instance buffer that
 * DrawGroups and DrawOutlines then address by slot. The passes share GL state and rely on the
 * blend and depth settings made before them, so their order matters. Text is rasterised into
 * cached textures, and stale ones are dropped at the end of a frame. The GL calls need the context
 * to be current.
 */
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/RenderShaders.h"
#include "engine/render/TextRasterizer.h"

namespace engine {

namespace {

// Vertex of an uploaded mesh (locations 0..3 of the mesh shaders).
struct MeshVertex {
  float position[3];
  float normal[3];
  // Bytes to save space; the attribute is set up as normalised, so the shader reads 0..1.
  uint8_t color[4];
  float outlineNormal[3];
};

// Per-instance data of a mesh item (locations 4..8).
struct InstanceRecord {
  // Column-major, like Mat4, so it can be copied in one go and read as four vec4 columns.
  float model[16];
  float color[4];
};
// The model matrix takes four locations from here and the colour the fifth, matching the layout
// numbers in the mesh and outline vertex shaders.
constexpr GLuint kInstanceFirstLocation = 4;

// Chromium's software WebGL (SwiftShader, what the browser tests draw with)
// silently drops an instanced draw of more than about 2^14 indices times
// instances: 19 cones of 840 indices drew, 20 drew nothing, with no GL error.
// The browser build splits larger groups into draws under that size; other
// builds draw each group at once.
#ifdef __EMSCRIPTEN__
constexpr int kMaxInstancedIndices = 1 << 14;
#else
// In effect no limit: with 840 indices a single draw could still take over 2.5 million instances.
constexpr int kMaxInstancedIndices = std::numeric_limits<int>::max();
#endif

// Position is already in world space, as the ribbon is built on the CPU.
struct TrailVertex {
  float position[3];
  float color[4];
};

// One confetti square. The fields feed locations 1 to 3 of the particle vertex shader and advance
// once per instance, while location 0 walks the shared unit square.
struct ParticleInstance {
  float positionSize[4];
  float color[4];
  float rotation;
};

// Corner of a UI quad in viewport pixels. Position and uv describe the part actually drawn; local
// and shape describe the whole rect, so a partly filled bar keeps the corners of its full shape.
struct UiVertex {
  float position[2];
  float uv[2];
  uint8_t color[4];
  // Offset from the centre of the whole rect, interpolated so that the fragment shader can measure
  // the distance to the rounded edge.
  float local[2];
  float shape[3];  // half width, half height, corner radius
};

// GPU copy of a library mesh. Its place in Impl::meshes equals its MeshId. Centre and radius form
// a bounding sphere in the mesh's own space, which culling moves into the world.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  bool doubleSided = false;
  Vec3 centre;
  float radius = 0;
};

// Width and height remember the allocated storage; they stay 0 until the first upload, which
// forces UpdateTexture to allocate.
struct Texture {
  GLuint gl = 0;
  int width = 0, height = 0;
};

// A rasterised text with its size in pixels. lastFrame is refreshed on each lookup and decides
// when EvictTexts drops it.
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
  // Slot of the first record in Impl::instances; the group's records lie one after another from
  // there.
  int first = 0;
  int count = 0;
};

// The plane a*x + b*y + c*z + d = 0. Once the normal has unit length, the left side is a point's
// signed distance, positive on the inner side.
struct Plane {
  float a, b, c, d;
};

// Clamps first, so colours brighter than 1 saturate instead of wrapping around. Rounds to nearest:
// 0.5 becomes 127.5 and then 128.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// Determinant of the upper-left 3x3 part. Its sign tells whether the matrix mirrors, as a scale of
// (-1, 1, 1) does, and so whether triangle winding is reversed.
float Determinant3(const Mat4& m) {
  Vec3 c0{m.m[0], m.m[1], m.m[2]}, c1{m.m[4], m.m[5], m.m[6]}, c2{m.m[8], m.m[9], m.m[10]};
  return Dot(c0, Cross(c1, c2));
}

// Full determinant, needed for view-projection matrices, whose last row is not 0, 0, 0, 1 under
// perspective. Draw uses only its sign.
float Determinant4(const Mat4& mat) {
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

// Length of the longest basis column, used to grow a bounding sphere. A scale of (1, 3, 2) gives
// 3, so the sphere still encloses the mesh along its most stretched axis.
float MaxScale(const Mat4& m) {
  auto len = [&](int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
  };
  return std::max({len(0), len(1), len(2)});
}

// The six planes of the view volume, normals pointing inward (Gribb-Hartmann).
void FrustumPlanes(const Mat4& vp, Plane (&planes)[6]) {
  // Rows are picked out of column-major storage, hence the steps of 4.
  auto row = [&](int r) { return Plane{vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]}; };
  Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Plane p, Plane q, float s) {
    return Plane{p.a + s * q.a, p.b + s * q.b, p.c + s * q.c, p.d + s * q.d};
  };
  // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Row 3 plus row 0
  // therefore gives x + w >= 0, the left plane, and row 3 minus row 0 gives w - x >= 0, the right
  // one.
  planes[0] = add(r3, r0, 1);
  planes[1] = add(r3, r0, -1);
  planes[2] = add(r3, r1, 1);
  planes[3] = add(r3, r1, -1);
  planes[4] = add(r3, r2, 1);
  planes[5] = add(r3, r2, -1);
  for (Plane& p : planes) {
    // Unit normals turn the plane equation into a distance in world units, which SphereVisible
    // needs to compare with a radius. A zero normal is left as it is to avoid dividing by 0.
    float l = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (l > 0) p = {p.a / l, p.b / l, p.c / l, p.d / l};
  }
}

// Rejects a sphere only when it lies wholly behind one plane. A sphere near a corner of the view
// may pass although it is out of sight, which costs a draw but never drops something visible.
bool SphereVisible(const Plane (&planes)[6], Vec3 c, float r) {
  for (const Plane& p : planes)
    if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
  return true;
}

void SetColor3(GLint location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

// The GL state behind Renderer, kept out of the header. GL names are 0 until Init creates them,
// which lets Shutdown clean up after a set-up that stopped halfway.
struct Renderer::Impl {
  // Not owned. SyncMeshes reads it on each drawn frame, so the library has to outlive the
  // renderer's use of it.
  const MeshLibrary* library = nullptr;
  RendererOptions options;
  // Set by Renderer::Init once all of the set-up has succeeded; drawing, texture creation,
  // measuring and reading back do nothing without it.
  bool ready = false;

  GlProgram meshProgram, outlineProgram, skyProgram, trailProgram, particleProgram, labelProgram,
      uiProgram;
  std::vector<GpuMesh> meshes;

  // Holds the records of both opaque and blended items for the current frame.
  GLuint instanceBuffer = 0;
  // Has no attributes enabled; the sky triangle makes its corners from gl_VertexID.
  GLuint emptyVao = 0;
  GLuint cornerBuffer = 0;  // the unit square, as a triangle strip
  GLuint trailVao = 0, trailBuffer = 0, trailIndexBuffer = 0;
  GLuint particleVao = 0, particleBuffer = 0;
  GLuint labelVao = 0;
  GLuint uiVao = 0, uiBuffer = 0;
  // A single white texel bound for rects without a texture, so that the UI shader can multiply by
  // a texture in every case.
  GLuint whiteTexture = 0;

  std::unordered_map<TextureId, Texture> textures;
  // Starts at 1 because 0 means no texture. Shutdown does not reset it, so an id from before a new
  // Init cannot match a newer texture.
  TextureId nextTexture = 1;

  std::unique_ptr<TextRasterizer> rasterizer;
  // The key joins font size, wrap width, alignment and text. References to entries survive later
  // insertions, so a pointer from Text stays good until its entry is erased.
  std::unordered_map<std::string, CachedText> textCache;
  // Counts calls to Draw on a ready renderer and serves as the clock of the text cache.
  uint64_t frameIndex = 0;

  RenderStats stats;
  int viewportWidth = 0, viewportHeight = 0;

  // Scratch kept between frames so their memory is reused.
  std::vector<int> visible, blended, order, outlined;
  // Counting sort work space: where each (mesh, mirrored) bucket begins, and the next free place
  // in it.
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
  // Draw works this out from viewProj; DrawGroups combines it with a group's own mirroring to
  // choose the front face.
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

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

bool Renderer::Impl::Init() {
  // The chain stops at the first program that fails. Nothing is released here, as Renderer::Init
  // calls Shutdown on failure.
  bool ok = meshProgram.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment) &&
            outlineProgram.Build("outline", shaders::kOutlineVertex, shaders::kFlatFragment) &&
            skyProgram.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment) &&
            trailProgram.Build("trail", shaders::kTrailVertex, shaders::kColorFragment) &&
            particleProgram.Build("particle", shaders::kParticleVertex, shaders::kColorFragment) &&
            labelProgram.Build("label", shaders::kLabelVertex, shaders::kLabelFragment) &&
            uiProgram.Build("ui", shaders::kUiVertex, shaders::kUiFragment);
  if (!ok) return false;

  glGenBuffers(1, &instanceBuffer);
  glGenVertexArrays(1, &emptyVao);

  // In strip order (0,0), (1,0), (0,1), (1,1) these make two triangles. Labels and particles share
  // the buffer.
  const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenBuffers(1, &cornerBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);

  glGenVertexArrays(1, &labelVao);
  glBindVertexArray(labelVao);
  glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

  glGenVertexArrays(1, &particleVao);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleBuffer);
  // The pointer calls below record whichever array buffer is bound when they run, so this switch
  // must come after attribute 0 has been pointed at the corners.
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  const GLsizei ps = sizeof(ParticleInstance);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps,
                        reinterpret_cast<void*>(offsetof(ParticleInstance, positionSize)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ps,
                        reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, ps,
                        reinterpret_cast<void*>(offsetof(ParticleInstance, rotation)));
  // Divisor 1 moves these attributes on once per particle rather than once per corner; location 0
  // keeps its divisor of 0.
  for (GLuint l = 1; l <= 3; ++l) glVertexAttribDivisor(l, 1);

  glGenVertexArrays(1, &trailVao);
  glBindVertexArray(trailVao);
  glGenBuffers(1, &trailBuffer);
  glGenBuffers(1, &trailIndexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
  // Unlike the array buffer, the index buffer binding belongs to the vertex array, so binding it
  // here is enough for later draws that bind trailVao.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, trailIndexBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                        reinterpret_cast<void*>(offsetof(TrailVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                        reinterpret_cast<void*>(offsetof(TrailVertex, color)));

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  const GLsizei us = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, local)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, shape)));
  // Unbinding keeps later index buffer binds from altering the UI's vertex array.
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  rasterizer = std::make_unique<TextRasterizer>(options.fontPath);

  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    Log::Error("renderer: GL error ", error, " while setting up");
    return false;
  }
  return true;
}

void Renderer::Impl::Shutdown() {
  // A zero name is ignored by the GL delete calls, so meshes that never got a buffer do no harm.
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  // Emptying the list makes SyncMeshes upload everything afresh after another Init, perhaps from a
  // different library.
  meshes.clear();
  for (auto& [id, t] : textures) glDeleteTextures(1, &t.gl);
  textures.clear();
  for (auto& [key, t] : textCache) glDeleteTextures(1, &t.texture);
  textCache.clear();
  const GLuint buffers[] = {instanceBuffer,   cornerBuffer,   trailBuffer,
                            trailIndexBuffer, particleBuffer, uiBuffer};
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
  const GLuint arrays[] = {emptyVao, trailVao, particleVao, labelVao, uiVao};
  for (GLuint a : arrays)
    if (a) glDeleteVertexArrays(1, &a);
  if (whiteTexture) glDeleteTextures(1, &whiteTexture);
  // Cleared names make a second call harmless and keep a new Init from seeing deleted objects.
  instanceBuffer = cornerBuffer = trailBuffer = trailIndexBuffer = particleBuffer = uiBuffer = 0;
  emptyVao = trailVao = particleVao = labelVao = uiVao = 0;
  whiteTexture = 0;
  for (GlProgram* p : {&meshProgram, &outlineProgram, &skyProgram, &trailProgram, &particleProgram,
                       &labelProgram, &uiProgram})
    p->Release();
  rasterizer.reset();
  ready = false;
}

// Uploads the meshes added to the library since the last frame. The next id is simply the current
// size, so the two lists stay in step; a mesh already uploaded is not looked at again.
void Renderer::Impl::SyncMeshes() {
  while (static_cast<int>(meshes.size()) < library->Count()) {
    GpuMesh gpu;
    UploadMesh(library->Get(static_cast<MeshId>(meshes.size())), gpu);
    meshes.push_back(gpu);
  }
}

// Builds the interleaved vertex buffer, the index buffer and the vertex array of one mesh, then
// its bounding sphere. Normals are read for each position, so there must be at least as many of
// them.
void Renderer::Impl::UploadMesh(const MeshData& data, GpuMesh& gpu) {
  const size_t n = data.positions.size();
  // Outline normals: the average over every vertex at the same place, so the
  // hull of a box stays closed at its corners.
  struct Key {
    int64_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<int64_t>()(k.x * 73856093 ^ k.y * 19349663 ^ k.z * 83492791);
    }
  };
  // Snaps to a grid of 0.0001 units, so corners that differ only by rounding usually meet: 1.00001
  // and 1.00002 both give 10000.
  auto keyOf = [](Vec3 p) {
    return Key{std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
  };
  std::unordered_map<Key, Vec3, KeyHash> smooth;
  // Adds up the normals found at one place. At a box corner (1,0,0), (0,1,0) and (0,0,1) sum to
  // (1,1,1), which normalises to a diagonal pushing the three faces out together.
  for (size_t i = 0; i < n; ++i) smooth[keyOf(data.positions[i])] += data.normals[i];

  std::vector<MeshVertex> vertices(n);
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = vertices[i];
    const Vec3& p = data.positions[i];
    const Vec3& nn = data.normals[i];
    Vec3 o = smooth[keyOf(p)].Normalized();
    // Opposite normals, as on the two sides of a thin sheet, can cancel out; the vertex's own
    // normal then stands in.
    if (o.Length() == 0) o = nn;
    // Colours count only when there is one per vertex; otherwise the default Color is used for the
    // whole mesh.
    Color c = data.colors.size() == n ? data.colors[i] : Color{};
    v = {{p.x, p.y, p.z},
         {nn.x, nn.y, nn.z},
         {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)},
         {o.x, o.y, o.z}};
  }

  glGenVertexArrays(1, &gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glGenBuffers(1, &gpu.ibo);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
               vertices.data(), GL_STATIC_DRAW);
  // Recorded in the bound vertex array, so draws need only bind gpu.vao to get the right indices.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  const GLsizei s = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, s,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s,
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, s,
                        reinterpret_cast<void*>(offsetof(MeshVertex, outlineNormal)));
  // The instance attributes are pointed at their records per draw (BindInstances).
  for (GLuint l = kInstanceFirstLocation; l < kInstanceFirstLocation + 5; ++l) {
    // Enabled here without a pointer, so BindInstances must run before the mesh is drawn.
    glEnableVertexAttribArray(l);
    glVertexAttribDivisor(l, 1);
  }
  glBindVertexArray(0);

  gpu.indexCount = static_cast<GLsizei>(data.indices.size());
  gpu.doubleSided = data.doubleSided;
  Vec3 lo, hi;
  data.Bounds(lo, hi);
  // The centre of the bounding box with the farthest vertex as radius: not the smallest possible
  // sphere, but one that encloses every vertex.
  gpu.centre = (lo + hi) * 0.5f;
  gpu.radius = 0;
  for (const Vec3& p : data.positions) gpu.radius = std::max(gpu.radius, Distance(p, gpu.centre));
}

// ---------------------------------------------------------------------------
// Passes
// ---------------------------------------------------------------------------

void Renderer::Impl::DrawSky(const RenderFrame& frame) {
  // The sky ignores depth and does not write it, so the depth buffer keeps its cleared far value
  // and all later geometry can draw over the sky.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  skyProgram.Use();
  Mat4 inv = viewProj.Inverse();
  glUniformMatrix4fv(skyProgram.Uniform("uInvViewProj"), 1, GL_FALSE, inv.m);
  SetColor3(skyProgram.Uniform("uTop"), frame.sky.top);
  SetColor3(skyProgram.Uniform("uHorizon"), frame.sky.horizon);
  SetColor3(skyProgram.Uniform("uBottom"), frame.sky.bottom);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
}

// Turns the frame's mesh items into instance records and groups: skips what cannot be seen, splits
// the rest into opaque and blended, orders each set and uploads the records. The slots follow
// `order` first and `blended` after it, a layout DrawOutlines depends on.
void Renderer::Impl::GatherMeshes(const RenderFrame& frame) {
  Plane planes[6];
  FrustumPlanes(viewProj, planes);
  visible.clear();
  blended.clear();
  const int count = static_cast<int>(frame.meshes.size());
  for (int i = 0; i < count; ++i) {
    const MeshDraw& d = frame.meshes[i];
    // Valid must be checked before indexing, since an id may be kNoMesh. Indexing `meshes` is
    // sound because SyncMeshes has already brought it level with the library.
    if (!library->Valid(d.mesh) || d.color.a <= 0.f) continue;
    const GpuMesh& gpu = meshes[static_cast<size_t>(d.mesh)];
    if (gpu.indexCount == 0) continue;
    Vec3 c = d.model.TransformPoint(gpu.centre);
    // The sphere is tested in world space, so its radius has to grow with the model's scale.
    if (!SphereVisible(planes, c, gpu.radius * MaxScale(d.model))) {
      ++stats.culledInstances;
      continue;
    }
    (d.color.a < 0.999f ? blended : visible).push_back(i);
  }

  // Opaque items bucketed by (mesh, mirrored) so each bucket is one instanced
  // draw; a counting sort keeps this linear in the number of items.
  const int keys = static_cast<int>(meshes.size()) * 2;
  // One entry more than there are keys, so that counts can be stored one place up and summed into
  // start positions.
  bucketStart.assign(static_cast<size_t>(keys) + 1, 0);
  auto keyOf = [&](int i) {
    const MeshDraw& d = frame.meshes[i];
    return d.mesh * 2 + (Determinant3(d.model) < 0 ? 1 : 0);
  };
  for (int i : visible) ++bucketStart[static_cast<size_t>(keyOf(i)) + 1];
  // Running sums turn counts into starts. With two meshes, two items of key 0 and one of key 3,
  // the array 0 2 0 0 1 becomes 0 2 2 2 3: key 0 starts at 0 and key 3 at 2.
  for (int k = 0; k < keys; ++k) bucketStart[k + 1] += bucketStart[k];
  order.resize(visible.size());
  bucketCursor.assign(bucketStart.begin(), bucketStart.end() - 1);
  // Items are placed in frame order within their bucket, so the sort is stable and the order does
  // not flicker between equal frames.
  for (int i : visible) order[static_cast<size_t>(bucketCursor[keyOf(i)]++)] = i;

  // Blended items far to near.
  auto depth = [&](int i) {
    const MeshDraw& d = frame.meshes[i];
    Vec3 p{d.model.m[12], d.model.m[13], d.model.m[14]};
    const Mat4& v = frame.camera.view;
    // View-space z of the model's origin. The camera looks down -Z, so farther items have smaller
    // values: -10 sorts before -2, and ascending order is far to near.
    return v.m[2] * p.x + v.m[6] * p.y + v.m[10] * p.z + v.m[14];
  };
  std::sort(blended.begin(), blended.end(), [&](int a, int b) { return depth(a) < depth(b); });

  instances.resize(order.size() + blended.size());
  opaqueGroups.clear();
  blendedGroups.clear();
  auto emit = [&](const std::vector<int>& items, std::vector<Group>& groups, int base) {
    for (size_t k = 0; k < items.size(); ++k) {
      const MeshDraw& d = frame.meshes[items[k]];
      InstanceRecord& r = instances[static_cast<size_t>(base) + k];
      std::memcpy(r.model, d.model.m, sizeof(r.model));
      r.color[0] = d.color.r;
      r.color[1] = d.color.g;
      r.color[2] = d.color.b;
      r.color[3] = d.color.a;
      bool mirrored = Determinant3(d.model) < 0;
      // A new group starts whenever mesh or mirroring changes. Sorted opaque items give one group
      // per bucket, but blended items must keep their depth order, so meshes A A B A become three
      // groups.
      if (groups.empty() || groups.back().mesh != d.mesh || groups.back().mirrored != mirrored)
        groups.push_back({d.mesh, mirrored, base + static_cast<int>(k), 0});
      ++groups.back().count;
    }
  };
  // The base values must match the slot layout: opaque from 0, blended right after the last opaque
  // record.
  emit(order, opaqueGroups, 0);
  emit(blended, blendedGroups, static_cast<int>(order.size()));

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // Fresh storage each frame lets the driver hand out new memory instead of waiting for draws that
  // still read the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceRecord)),
               instances.empty() ? nullptr : instances.data(), GL_STREAM_DRAW);
  stats.meshInstances = static_cast<int>(instances.size());
}

// Points the instance attributes of the bound vertex array at record `first`. OpenGL ES 3.0 has no
// base instance for draws, so the offset goes into the pointers. A record takes 80 bytes: for
// first = 3 the matrix columns start at 240, 256, 272 and 288 and the colour at 304.
void Renderer::Impl::BindInstances(int first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const GLsizei s = sizeof(InstanceRecord);
  const size_t base = static_cast<size_t>(first) * sizeof(InstanceRecord);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kInstanceFirstLocation + c, 4, GL_FLOAT, GL_FALSE, s,
                          reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
  glVertexAttribPointer(kInstanceFirstLocation + 4, 4, GL_FLOAT, GL_FALSE, s,
                        reinterpret_cast<void*>(base + offsetof(InstanceRecord, color)));
}

// Draws groups with the program already in use; the caller sets program, lighting and blending. It
// serves the opaque and the blended pass alike.
void Renderer::Impl::DrawGroups(const std::vector<Group>& groups) {
  for (const Group& g : groups) {
    const GpuMesh& gpu = meshes[static_cast<size_t>(g.mesh)];
    if (gpu.doubleSided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    }
    // A mirrored model or a mirrored camera turns the winding around.
    glFrontFace(g.mirrored != viewMirrored ? GL_CW : GL_CCW);
    glBindVertexArray(gpu.vao);
    // With a limit of 16384, a mesh of 840 indices gets 19 instances per draw, so 50 instances go
    // out as 19, 19 and 12. The outer max keeps the step at 1 for a mesh above the limit, where a
    // step of 0 would loop forever.
    const int perDraw = std::max(1, kMaxInstancedIndices / std::max(1, static_cast<int>(gpu.indexCount)));
    for (int done = 0; done < g.count; done += perDraw) {
      BindInstances(g.first + done);
      glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                              std::min(perDraw, g.count - done));
      ++stats.drawCalls;
    }
    stats.triangles += gpu.indexCount / 3 * g.count;
  }
  // Back to the GL default, so a mirrored last group does not affect what is drawn next.
  glFrontFace(GL_CCW);
}

void Renderer::Impl::SetLighting(GlProgram& program, const RenderFrame& frame) {
  glUniformMatrix4fv(program.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  // The shader wants the direction toward the light, the opposite of the way it travels. A zero
  // direction falls back to light from straight above.
  Vec3 toLight = (-frame.light.direction).Normalized();
  if (toLight.Length() == 0) toLight = {0, 1, 0};
  glUniform3f(program.Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
  SetColor3(program.Uniform("uLightColor"), frame.light.color);
  SetColor3(program.Uniform("uAmbientTop"), frame.light.ambientTop);
  SetColor3(program.Uniform("uAmbientBottom"), frame.light.ambientBottom);
  glUniform1f(program.Uniform("uSpecular"), frame.light.specular);
  const Vec3& cam = frame.camera.position;
  glUniform3f(program.Uniform("uCameraPos"), cam.x, cam.y, cam.z);
  // Fog fades to the sky's horizon colour, so distant objects melt into the background. The shader
  // leaves fog out unless end is greater than start.
  SetColor3(program.Uniform("uFogColor"), frame.sky.horizon);
  glUniform2f(program.Uniform("uFog"), frame.fog.start, frame.fog.end);
}

void Renderer::Impl::DrawOutlines(const RenderFrame& frame) {
  // Each outlined item: first its own shape is marked in the stencil buffer
  // (regardless of depth), then its widened hull is drawn wherever that mark is
  // absent, so only the rim outside the silhouette shows. In visible-only mode
  // the hull is depth tested against the scene, so hidden parts get no outline.
  outlined.clear();
  // Collects instance slots rather than frame indices, because BindInstances needs the slot;
  // itemAt goes back the other way. Culled items have no slot and so get no outline.
  auto collect = [&](const std::vector<int>& items, int base) {
    for (size_t k = 0; k < items.size(); ++k) {
      const OutlineStyle& o = frame.meshes[items[k]].outline;
      if (o.enabled && o.widthPx > 0 && o.color.a > 0)
        outlined.push_back(base + static_cast<int>(k));
    }
  };
  collect(order, 0);
  collect(blended, static_cast<int>(order.size()));
  if (outlined.empty()) return;
  // Map instance slots back to frame items.
  auto itemAt = [&](int slot) -> const MeshDraw& {
    size_t s = static_cast<size_t>(slot);
    return frame.meshes[s < order.size() ? order[s] : blended[s - order.size()]];
  };

  outlineProgram.Use();
  glUniformMatrix4fv(outlineProgram.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  glUniform2f(outlineProgram.Uniform("uViewport"), static_cast<float>(viewportWidth),
              static_cast<float>(viewportHeight));
  const GLint widthLoc = outlineProgram.Uniform("uWidthPx");
  const GLint colorLoc = outlineProgram.Uniform("uColor");
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  // Outlines leave the depth buffer alone, so blended items drawn later are tested against the
  // real surfaces and not against hulls.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  int ref = 0;
  for (int slot : outlined) {
    // The slot leads to the draw description, while the matrix itself is read from the instance
    // buffer filled by GatherMeshes.
    const MeshDraw& d = itemAt(slot);
    const GpuMesh& gpu = meshes[static_cast<size_t>(d.mesh)];
    // Each item has its own stencil value; the buffer is cleared when they run out.
    if (++ref > 255) {
      // Starting over at 1 is possible only after this clear; otherwise marks of earlier items
      // with the same value would cut holes into new outlines.
      glClear(GL_STENCIL_BUFFER_BIT);
      ref = 1;
    }
    glBindVertexArray(gpu.vao);
    BindInstances(slot);

    // First step: only the stencil is written. The width is 0, so the mark covers exactly the
    // item's own shape on screen.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glStencilFunc(GL_ALWAYS, ref, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glUniform1f(widthLoc, 0.f);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, 1);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(d.outline.visibleOnly ? GL_LEQUAL : GL_ALWAYS);
    // Only this item's own mark blocks the hull. Item 2 can thus draw its rim across the shape of
    // item 1, whose mark is 1 and not 2.
    glStencilFunc(GL_NOTEQUAL, ref, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glUniform1f(widthLoc, d.outline.widthPx);
    glUniform4f(colorLoc, d.outline.color.r, d.outline.color.g, d.outline.color.b,
                d.outline.color.a);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    stats.drawCalls += 2;
    ++stats.outlines;
  }
  glDisable(GL_STENCIL_TEST);
  // The last item may have left the depth test at GL_ALWAYS, and the passes that follow count on
  // GL_LEQUAL.
  glDepthFunc(GL_LEQUAL);
}

// Builds all ribbons on the CPU as pairs of vertices, left and right of each point, and draws them
// in a single call. Depth testing and blending are left as Draw set them.
void Renderer::Impl::DrawTrails(const RenderFrame& frame) {
  trailVertices.clear();
  trailIndices.clear();
  const Vec3 cam = frame.camera.position;
  // The first row of the view matrix is the camera's right axis in world space.
  const Vec3 cameraRight{frame.camera.view.m[0], frame.camera.view.m[4], frame.camera.view.m[8]};
  for (const TrailDraw& trail : frame.trails) {
    const int n = static_cast<int>(trail.points.size());
    // A ribbon needs two points; this also keeps n - 1 below from being 0.
    if (n < 2 || trail.width <= 0) continue;
    // Indices count from this trail's first vertex, as all trails share one buffer.
    uint32_t base = static_cast<uint32_t>(trailVertices.size());
    Vec3 lastSide = cameraRight;
    for (int i = 0; i < n; ++i) {
      const Vec3& p = trail.points[i];
      float t = static_cast<float>(i) / static_cast<float>(n - 1);  // 0 tail, 1 head
      // Runs from the previous to the next point, which smooths the bends; at the ends the clamped
      // index leaves the one neighbouring segment.
      Vec3 tangent = trail.points[std::min(i + 1, n - 1)] - trail.points[std::max(i - 1, 0)];
      // The ribbon turns about its own line to face the camera.
      Vec3 side = Cross(tangent, cam - p).Normalized();
      // The cross product vanishes when points coincide or the trail heads straight at the camera.
      // Reusing the previous side keeps the ribbon from collapsing there.
      if (side.Length() == 0) side = lastSide;
      lastSide = side;
      // With width 0.3 and tail scale 0.2, the half width grows from 0.03 at the tail to 0.15 at
      // the head.
      float half = 0.5f * trail.width * (trail.tailWidthScale + (1 - trail.tailWidthScale) * t);
      Color c = trail.color;
      float a = c.a * t;
      Vec3 l = p - side * half, r = p + side * half;
      trailVertices.push_back({{l.x, l.y, l.z}, {c.r, c.g, c.b, a}});
      trailVertices.push_back({{r.x, r.y, r.z}, {c.r, c.g, c.b, a}});
    }
    for (int i = 0; i + 1 < n; ++i) {
      uint32_t a = base + 2 * static_cast<uint32_t>(i);
      // Two triangles per segment: for the first one, vertices 0 1 3 and 0 3 2. Neighbouring
      // segments share a vertex pair, so the ribbon has no gaps.
      trailIndices.insert(trailIndices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
  }
  if (trailIndices.empty()) return;
  trailProgram.Use();
  glUniformMatrix4fv(trailProgram.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  // Must come before the index upload below, which goes to the index buffer recorded in this
  // vertex array.
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(trailVertices.size() * sizeof(TrailVertex)),
               trailVertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(trailIndices.size() * sizeof(uint32_t)), trailIndices.data(),
               GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(trailIndices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
}

// Draws all particles as instances of the unit square in one call. They go out in list order
// without sorting, and they do not hide each other since depth writes are off.
void Renderer::Impl::DrawParticles(const RenderFrame& frame) {
  particles.clear();
  for (const ParticleDraw& p : frame.particles) {
    if (p.size <= 0 || p.color.a <= 0) continue;
    particles.push_back({{p.position.x, p.position.y, p.position.z, p.size},
                         {p.color.r, p.color.g, p.color.b, p.color.a},
                         p.rotation});
  }
  if (particles.empty()) return;
  particleProgram.Use();
  const Mat4& v = frame.camera.view;
  glUniformMatrix4fv(particleProgram.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  // Rows of the view matrix's rotation are the camera's axes in the world; squares spanned by them
  // face the camera.
  glUniform3f(particleProgram.Uniform("uRight"), v.m[0], v.m[4], v.m[8]);
  glUniform3f(particleProgram.Uniform("uUp"), v.m[1], v.m[5], v.m[9]);
  glBindVertexArray(particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(particles.size() * sizeof(ParticleInstance)),
               particles.data(), GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particles.size()));
  ++stats.drawCalls;
}

// Draws each label as a textured square of its own, in list order. The texture comes from the text
// cache at a fixed font size and is scaled to the wanted height, so changing a label's height does
// not rasterise it again.
void Renderer::Impl::DrawLabels(const RenderFrame& frame) {
  if (frame.labels.empty()) return;
  labelProgram.Use();
  glUniformMatrix4fv(labelProgram.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  glUniform1i(labelProgram.Uniform("uTexture"), 0);
  const GLint modelLoc = labelProgram.Uniform("uModel");
  const GLint colorLoc = labelProgram.Uniform("uColor");
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(labelVao);
  glDisable(GL_CULL_FACE);
  const Mat4& v = frame.camera.view;
  const Vec3 right{v.m[0], v.m[4], v.m[8]}, up{v.m[1], v.m[5], v.m[9]};
  const Vec3 back{v.m[2], v.m[6], v.m[10]};
  for (const LabelDraw& label : frame.labels) {
    if (label.height <= 0 || label.color.a <= 0) continue;
    const CachedText* text = Text(label.text, options.labelFontPx, 0, TextAlign::Center);
    if (!text) continue;
    // World units per texture pixel. With a 64 px font and height 0.5 this is 1/128, so a bitmap
    // 256 pixels wide spans 2 units.
    float unit = label.height / static_cast<float>(options.labelFontPx);
    float w = static_cast<float>(text->width) * unit, h = static_cast<float>(text->height) * unit;
    Mat4 model;
    if (label.faceCamera) {
      // The unit square starts at its corner, so the origin moves back by half the size to centre
      // the text on the position.
      Vec3 origin = label.position - right * (w * 0.5f) - up * (h * 0.5f);
      // Written column by column: right and up scaled to the label's size, the camera's back axis,
      // then the origin.
      const float cols[16] = {right.x * w, right.y * w, right.z * w, 0,      up.x * h, up.y * h,
                              up.z * h,    0,           back.x,      back.y, back.z,   0,
                              origin.x,    origin.y,    origin.z,    1};
      std::memcpy(model.m, cols, sizeof(cols));
    } else {
      // Only scale and offset are filled in; the other entries have to come from Mat4's default
      // being the identity.
      Mat4 local;
      local.m[0] = w;
      local.m[5] = h;
      local.m[12] = -w * 0.5f;
      local.m[13] = -h * 0.5f;
      model = label.model * local;
    }
    if (label.depthTest)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    glUniformMatrix4fv(modelLoc, 1, GL_FALSE, model.m);
    glUniform4f(colorLoc, label.color.r, label.color.g, label.color.b, label.color.a);
    glBindTexture(GL_TEXTURE_2D, text->texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats.drawCalls;
  }
  // A label without depth test may have switched it off.
  glEnable(GL_DEPTH_TEST);
}

// Turns the UI list into one vertex buffer and a list of batches, then draws the batches in order,
// so later items cover earlier ones. Text lookups happen while gathering and may bind textures,
// which is harmless because each batch binds its own.
void Renderer::Impl::DrawUi(const RenderFrame& frame) {
  if (frame.ui.empty()) return;
  uiBatches.clear();
  uiVertices.clear();
  std::vector<UiBatch>& batches = uiBatches;
  // Appends two triangles and extends the current batch, or opens a new one when the texture or
  // its kind changes. Only neighbours merge: plain rect, text, plain rect makes three batches, as
  // joining the rects would break the order.
  auto quad = [&](GLuint texture, bool alpha, float x0, float y0, float x1, float y1, float u1,
                  Color c, const PixelRect& whole, float radius) {
    if (batches.empty() || batches.back().texture != texture || batches.back().alpha != alpha)
      batches.push_back({texture, alpha, static_cast<int>(uiVertices.size()), 0});
    float cx = whole.x + whole.width * 0.5f, cy = whole.y + whole.height * 0.5f;
    float hx = whole.width * 0.5f, hy = whole.height * 0.5f;
    uint8_t rgba[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    // Texture rows run top-down, so v = 0 is the rect's top edge.
    auto vertex = [&](float x, float y, float u, float vv) {
      uiVertices.push_back({{x, y},
                            {u, vv},
                            {rgba[0], rgba[1], rgba[2], rgba[3]},
                            {x - cx, y - cy},
                            {hx, hy, radius}});
    };
    vertex(x0, y0, 0, 1);
    vertex(x1, y0, u1, 1);
    vertex(x1, y1, u1, 0);
    vertex(x0, y0, 0, 1);
    vertex(x1, y1, u1, 0);
    vertex(x0, y1, 0, 0);
    batches.back().count += 6;
  };

  for (const UiDraw& item : frame.ui) {
    if (const auto* r = std::get_if<UiRectDraw>(&item)) {
      float fill = std::clamp(r->fill, 0.f, 1.f);
      if (fill <= 0 || r->rect.width <= 0 || r->rect.height <= 0 || r->color.a <= 0) continue;
      GLuint texture = whiteTexture;
      if (r->texture != kNoTexture) {
        auto it = textures.find(r->texture);
        // An unknown or destroyed id leaves the white texel in place, so the rect still shows in
        // its plain colour.
        if (it != textures.end()) texture = it->second.gl;
      }
      // At most half the shorter side, beyond which the corners would overlap: a 100 x 40 rect
      // asking for 30 gets 20. Negative values end up as 0.
      float radius = std::min(r->cornerRadiusPx, std::min(r->rect.width, r->rect.height) * 0.5f);
      // Fill shortens the quad and the texture range alike: a 200 pixel bar at 0.25 draws 50
      // pixels with u from 0 to 0.25. The full rect is passed as well, so the cut edge stays
      // straight instead of being rounded.
      quad(texture, false, r->rect.x, r->rect.y, r->rect.x + r->rect.width * fill,
           r->rect.y + r->rect.height, fill, r->color, r->rect, std::max(radius, 0.f));
    } else if (const auto* t = std::get_if<UiTextDraw>(&item)) {
      // Text with a clear colour is still handled when its shadow is visible.
      if (t->color.a <= 0 && t->shadowColor.a <= 0) continue;
      int wrap = t->wrap ? static_cast<int>(std::lround(t->rect.width)) : 0;
      const CachedText* text =
          Text(t->text, static_cast<int>(std::lround(t->fontPx)), wrap, t->align);
      if (!text) continue;
      float w = static_cast<float>(text->width), h = static_cast<float>(text->height);
      // The offset may be negative: centred text 140 pixels wide in a 100 pixel rect starts 20
      // pixels left of it.
      float x = t->align == TextAlign::Left    ? t->rect.x
                : t->align == TextAlign::Right ? t->rect.x + t->rect.width - w
                                               : t->rect.x + (t->rect.width - w) * 0.5f;
      // The origin is at the bottom, so aligning to the top means adding the free height.
      float y = t->vAlign == TextVAlign::Bottom ? t->rect.y
                : t->vAlign == TextVAlign::Top  ? t->rect.y + t->rect.height - h
                                                : t->rect.y + (t->rect.height - h) * 0.5f;
      // Whole pixels keep the glyphs as sharp as they were rasterised.
      x = std::round(x);
      y = std::round(y);
      PixelRect box{x, y, w, h};
      if (t->shadowColor.a > 0) {
        // The offset is rounded too, so the shadow stays on whole pixels. It is added before the
        // text and therefore lies beneath it.
        float sx = x + std::round(t->shadowOffsetPx.x), sy = y + std::round(t->shadowOffsetPx.y);
        quad(text->texture, true, sx, sy, sx + w, sy + h, 1, t->shadowColor, box, 0);
      }
      if (t->color.a > 0) quad(text->texture, true, x, y, x + w, y + h, 1, t->color, box, 0);
    }
  }
  if (uiVertices.empty()) return;

  uiProgram.Use();
  // One unit is one pixel, with (0, 0) at the bottom left of the viewport.
  Mat4 projection = Mat4::Ortho(0, static_cast<float>(viewportWidth), 0,
                                static_cast<float>(viewportHeight), -1, 1);
  glUniformMatrix4fv(uiProgram.Uniform("uProjection"), 1, GL_FALSE, projection.m);
  glUniform1i(uiProgram.Uniform("uTexture"), 0);
  const GLint alphaLoc = uiProgram.Uniform("uAlphaTexture");
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiVertex)),
               uiVertices.data(), GL_STREAM_DRAW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  for (const UiBatch& b : batches) {
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glUniform1i(alphaLoc, b.alpha ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++stats.drawCalls;
  }
}

// ---------------------------------------------------------------------------
// Text cache
// ---------------------------------------------------------------------------

const CachedText* Renderer::Impl::Text(const std::string& text, int fontPx, int wrapPx,
                                       TextAlign align) {
  // Null tells the callers to skip the item; they also get it when rasterising fails.
  if (text.empty() || fontPx <= 0 || !rasterizer) return nullptr;
  // The text comes last, so a '|' inside it cannot be confused with the separators. Centred "Hi"
  // at 32 px without wrapping gives "32|0|1|Hi".
  std::string key = std::to_string(fontPx) + '|' + std::to_string(wrapPx) + '|' +
                    std::to_string(static_cast<int>(align)) + '|' + text;
  auto it = textCache.find(key);
  if (it != textCache.end()) {
    it->second.lastFrame = frameIndex;
    return &it->second;
  }
  TextBitmap bitmap;
  if (!rasterizer->Render(text, fontPx, wrapPx, align, bitmap)) return nullptr;
  CachedText entry;
  entry.width = bitmap.width;
  entry.height = bitmap.height;
  entry.lastFrame = frameIndex;
  glGenTextures(1, &entry.texture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);
  // Coverage rows are tightly packed bytes. With the default alignment of 4, a row of 5 pixels
  // would be read as 8 bytes and the text would come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, bitmap.width, bitmap.height, 0, GL_RED, GL_UNSIGNED_BYTE,
               bitmap.alpha.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Mipmaps keep labels far away from shimmering; UI text samples level 0.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return &textCache.emplace(std::move(key), entry).first->second;
}

// Frees texts not used for a while. Draw calls it after the last pass, when no pass holds a
// pointer into the cache any more.
void Renderer::Impl::EvictTexts() {
  const uint64_t keep = static_cast<uint64_t>(std::max(options.textCacheFrames, 1));
  for (auto it = textCache.begin(); it != textCache.end();) {
    // Written as a sum because the numbers are unsigned. With keep = 1, a text last used in frame
    // 10 survives frame 11 and goes at the end of frame 12.
    if (it->second.lastFrame + keep < frameIndex) {
      glDeleteTextures(1, &it->second.texture);
      it = textCache.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------------------
// Renderer
// ---------------------------------------------------------------------------

Renderer::Renderer() : impl(std::make_unique<Impl>()) {}

// Frees GL objects, so the context must still be current when a ready renderer is destroyed.
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(const MeshLibrary& meshes, const RendererOptions& options) {
  // Allows Init to be called again: the old GL objects go first. Textures made before are lost,
  // and their ids no longer resolve.
  Shutdown();
  impl->library = &meshes;
  impl->options = options;
  if (!impl->Init()) {
    // Calls Impl::Shutdown directly, since the public one does nothing while `ready` is false.
    impl->Shutdown();
    return false;
  }
  impl->ready = true;
  return true;
}

void Renderer::Shutdown() {
  if (impl->ready) impl->Shutdown();
}

bool Renderer::Ready() const { return impl->ready; }

void Renderer::Draw(const RenderFrame& frame) {
  Impl& r = *impl;
  // Reset even when nothing gets drawn, so Stats never reports an older frame.
  r.stats = {};
  if (!r.ready) return;
  ++r.frameIndex;
  r.viewportWidth = frame.camera.viewportWidth;
  r.viewportHeight = frame.camera.viewportHeight;
  if (r.viewportWidth <= 0 || r.viewportHeight <= 0) return;
  r.SyncMeshes();
  r.viewProj = frame.camera.projection * frame.camera.view;
  // The usual perspective has a negative determinant; a positive one means the
  // camera mirrors the picture and front faces wind the other way.
  r.viewMirrored = Determinant4(r.viewProj) > 0;

  // Clearing obeys the scissor and the write masks, so state left over from the last frame or from
  // other GL code is reset before glClear.
  glViewport(0, 0, r.viewportWidth, r.viewportHeight);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  const Color& h = frame.sky.horizon;
  glClearColor(h.r, h.g, h.b, 1.f);
  glClearDepthf(1.f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  r.DrawSky(frame);

  // Has to come before both DrawGroups calls and DrawOutlines, which read the groups and the
  // instance buffer it fills.
  r.GatherMeshes(frame);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  r.meshProgram.Use();
  r.SetLighting(r.meshProgram, frame);
  r.DrawGroups(r.opaqueGroups);

  r.DrawOutlines(frame);

  // Everything from here on blends over the opaque scene without writing depth.
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's alpha builds up as coverage: half-transparent
  // over opaque stays at 0.5 + 1 * 0.5 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  if (!r.blendedGroups.empty()) {
    // DrawOutlines may have switched to its own program in between.
    r.meshProgram.Use();
    r.SetLighting(r.meshProgram, frame);
    r.DrawGroups(r.blendedGroups);
  }
  r.DrawTrails(frame);
  r.DrawParticles(frame);
  r.DrawLabels(frame);
  r.DrawUi(frame);

  glBindVertexArray(0);
  // Restored because depth writes were off for the blended passes.
  glDepthMask(GL_TRUE);
  r.EvictTexts();
  r.stats.cachedTexts = static_cast<int>(r.textCache.size());
}

TextureId Renderer::CreateTexture(int width, int height, const uint8_t* rgba) {
  if (!impl->ready || width <= 0 || height <= 0) return kNoTexture;
  Texture t;
  glGenTextures(1, &t.gl);
  glBindTexture(GL_TEXTURE_2D, t.gl);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The entry is stored with size 0 x 0, so UpdateTexture sees a different size and allocates the
  // storage.
  TextureId id = impl->nextTexture++;
  impl->textures.emplace(id, t);
  UpdateTexture(id, width, height, rgba);
  return id;
}

// Replaces the whole image from tightly packed RGBA bytes, top row first to match the UI's texture
// coordinates. The id stays the same even when the size changes.
bool Renderer::UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
  auto it = impl->textures.find(id);
  if (it == impl->textures.end() || width <= 0 || height <= 0) return false;
  Texture& t = it->second;
  glBindTexture(GL_TEXTURE_2D, t.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Same size reuses the existing storage; only a new size pays for another allocation.
  if (t.width == width && t.height == height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    t.width = width;
    t.height = height;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return true;
}

// Unknown ids, kNoTexture among them, are ignored, so destroying twice is harmless.
void Renderer::DestroyTexture(TextureId id) {
  auto it = impl->textures.find(id);
  if (it == impl->textures.end()) return;
  glDeleteTextures(1, &it->second.gl);
  impl->textures.erase(it);
}

uint32_t Renderer::GlTexture(TextureId id) const {
  auto it = impl->textures.find(id);
  return it == impl->textures.end() ? 0 : it->second.gl;
}

// Measures by rasterising through the text cache, so it needs the GL context and leaves a texture
// behind. Centred, unwrapped text of the same size then draws from that entry. The font size is
// rounded to whole pixels, and empty text gives a zero size.
Vec2 Renderer::MeasureText(const std::string& text, float fontPx) {
  if (!impl->ready) return {};
  const CachedText* t =
      impl->Text(text, static_cast<int>(std::lround(fontPx)), 0, TextAlign::Center);
  return t ? Vec2{static_cast<float>(t->width), static_cast<float>(t->height)} : Vec2{};
}

// Copies the viewport of the last Draw from the framebuffer bound for reading, bottom row first as
// GL delivers it. Before the first Draw the size is 0 and the result is empty.
PixelBuffer Renderer::ReadPixels() const {
  PixelBuffer out;
  if (!impl->ready || impl->viewportWidth <= 0 || impl->viewportHeight <= 0) return out;
  out.width = impl->viewportWidth;
  out.height = impl->viewportHeight;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  return out;
}

bool Renderer::SavePng(const std::string& path) const { return ReadPixels().SavePng(path); }

// Blocks until the GPU has finished the commands issued so far.
void Renderer::Finish() { glFinish(); }

const RenderStats& Renderer::Stats() const { return impl->stats; }

}  // namespace engine
