/*
 * Creates, fills and frees the GL objects the passes draw with. Init builds the programs, the
 * vertex arrays and the white texture once, leaving the streamed buffers without data, since the
 * passes fill them each frame. SyncMeshes then uploads library meshes that have no GPU copy yet,
 * through UploadMesh, and Shutdown deletes it all. These methods need a current GL context, and
 * the attribute locations and struct layouts set here must match the shaders.
 */
#include "engine/render/RendererParts.h"

#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/RenderShaders.h"

namespace engine {

// Stops at the first program that fails to build, before any buffer or vertex array is made.
// Handles not yet created stay 0, which is how Shutdown tells them apart.
bool Renderer::Impl::Init() {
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

  // Corner order for a triangle strip: lower left, lower right, upper left, upper right.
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
  // Each glVertexAttribPointer call stores the buffer bound at that moment. Location 0 therefore
  // has to be set while the corner buffer is bound, and the others after the switch to
  // particleBuffer. Later glBufferData calls keep the buffer's name, so these pointers stay valid.
  glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleBuffer);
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
  // Locations 1 to 3 advance once per particle, while the corner at location 0 advances per
  // vertex.
  for (GLuint l = 1; l <= 3; ++l) glVertexAttribDivisor(l, 1);

  glGenVertexArrays(1, &trailVao);
  glBindVertexArray(trailVao);
  glGenBuffers(1, &trailBuffer);
  glGenBuffers(1, &trailIndexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
  // The vertex array keeps this binding, and DrawTrails relies on it to upload and draw its
  // indices.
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
  // Normalised, so byte 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, local)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, us,
                        reinterpret_cast<void*>(offsetof(UiVertex, shape)));
  // Unbinding keeps a later index buffer binding from landing in uiVao.
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  rasterizer = std::make_unique<TextRasterizer>(options.fontPath);

  // Catches an error recorded by any of the calls above, which do not report failure themselves.
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    Log::Error("renderer: GL error ", error, " while setting up");
    return false;
  }
  return true;
}

// Deletes the GL objects and sets the shared handles back to 0, so a second call finds nothing
// left to delete.
void Renderer::Impl::Shutdown() {
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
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
  instanceBuffer = cornerBuffer = trailBuffer = trailIndexBuffer = particleBuffer = uiBuffer = 0;
  emptyVao = trailVao = particleVao = labelVao = uiVao = 0;
  whiteTexture = 0;
  for (GlProgram* p : {&meshProgram, &outlineProgram, &skyProgram, &trailProgram, &particleProgram,
                       &labelProgram, &uiProgram})
    p->Release();
  rasterizer.reset();
  ready = false;
}

// Keeps a mesh's index equal to its library id by appending in id order: with 3 uploaded and 5 in
// the library, ids 3 and 4 are added. Meshes already uploaded are not read again.
void Renderer::Impl::SyncMeshes() {
  while (static_cast<int>(meshes.size()) < library->Count()) {
    GpuMesh gpu;
    UploadMesh(library->Get(static_cast<MeshId>(meshes.size())), gpu);
    meshes.push_back(gpu);
  }
}

// Needs a normal for every position. The vertex array it fills is complete except for the instance
// pointers.
void Renderer::Impl::UploadMesh(const MeshData& data, GpuMesh& gpu) {
  const size_t n = data.positions.size();
  // Outline normals: the average over every vertex at the same place, so the
  // hull of a box stays closed at its corners.
  struct Key {
    // Positions are compared in steps of 1/10000 unit, so rounding noise does not split a corner:
    // 0.50001 and 0.5 both become 5000.
    int64_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      // Different places may share a hash; the comparison of all three coordinates keeps their
      // sums apart.
      return std::hash<int64_t>()(k.x * 73856093 ^ k.y * 19349663 ^ k.z * 83492791);
    }
  };
  auto keyOf = [](Vec3 p) {
    return Key{std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
  };
  std::unordered_map<Key, Vec3, KeyHash> smooth;
  // Only the sum is stored, as normalising it later gives the same direction as the average. Three
  // box faces meeting at a corner add up to (1, 1, 1), or about 0.577 on each axis.
  for (size_t i = 0; i < n; ++i) smooth[keyOf(data.positions[i])] += data.normals[i];

  std::vector<MeshVertex> vertices(n);
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = vertices[i];
    const Vec3& p = data.positions[i];
    const Vec3& nn = data.normals[i];
    Vec3 o = smooth[keyOf(p)].Normalized();
    // Opposite normals at one place, as on a sheet with two faces, cancel out; such a vertex keeps
    // its own normal.
    if (o.Length() == 0) o = nn;
    // Colours are used only if there is one for each vertex; otherwise all get the default Color.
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
  // Bound while the mesh's vertex array is, which stores it; DrawGroups and DrawOutlines bind only
  // the vertex array.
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
    // Five locations: four matrix columns and the colour, each advancing once per instance.
    glEnableVertexAttribArray(l);
    glVertexAttribDivisor(l, 1);
  }
  glBindVertexArray(0);

  // A count of 0 makes GatherMeshes skip the mesh.
  gpu.indexCount = static_cast<GLsizei>(data.indices.size());
  gpu.doubleSided = data.doubleSided;
  Vec3 lo, hi;
  data.Bounds(lo, hi);
  gpu.centre = (lo + hi) * 0.5f;
  gpu.radius = 0;
  // The distance to the farthest vertex can be well below the box's half diagonal: a ball of
  // radius 1 gets about 1 instead of 1.73, so culling is tighter.
  for (const Vec3& p : data.positions) gpu.radius = std::max(gpu.radius, Distance(p, gpu.centre));
}

}  // namespace engine
