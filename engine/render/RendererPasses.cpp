/*
 * Turns one frame's draw lists into GL calls, one method per pass. GatherMeshes has to run before
 * DrawGroups and DrawOutlines: it picks the items, fills the shared instance buffer and leaves the
 * slot order that both of them index by. Trails, particles and UI build their vertices in scratch
 * vectors first, then upload and draw them. The passes read viewProj and the viewport size as
 * already set for the frame. GL state carries over from one pass to the next, and trails,
 * particles and labels draw with whatever blending and depth writes they find.
 */
#include "engine/render/RendererParts.h"

#include <cstddef>
#include <cstring>

#include "engine/render/MeshLibrary.h"

namespace engine {

// Draws one triangle with no vertex buffer, since emptyVao has no attributes and the shader has to
// work from the vertex index alone. Depth testing, depth writes, blending and culling stay off
// afterwards, so a following pass must turn on what it needs.
void Renderer::Impl::DrawSky(const RenderFrame& frame) {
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

// Sorts the frame's items into opaque and blended, lays both out in one instance buffer and
// describes them as groups for DrawGroups. Expects SyncMeshes to have uploaded the library's
// meshes, because a mesh id is used directly as an index into them.
void Renderer::Impl::GatherMeshes(const RenderFrame& frame) {
  Plane planes[6];
  FrustumPlanes(viewProj, planes);
  visible.clear();
  blended.clear();
  const int count = static_cast<int>(frame.meshes.size());
  for (int i = 0; i < count; ++i) {
    const MeshDraw& d = frame.meshes[i];
    // Valid comes first, as the id indexes the mesh array just below. Items dropped here or for
    // having no indices are not counted as culled.
    if (!library->Valid(d.mesh) || d.color.a <= 0.f) continue;
    const GpuMesh& gpu = meshes[static_cast<size_t>(d.mesh)];
    if (gpu.indexCount == 0) continue;
    // The bounding sphere is moved to world space and grown by the largest axis scale, so an
    // uneven scale cannot make it too small: radius 2 under a scale of (1, 3, 1) is tested as 6.
    Vec3 c = d.model.TransformPoint(gpu.centre);
    if (!SphereVisible(planes, c, gpu.radius * MaxScale(d.model))) {
      ++stats.culledInstances;
      continue;
    }
    (d.color.a < 0.999f ? blended : visible).push_back(i);
  }

  // Opaque items bucketed by (mesh, mirrored) so each bucket is one instanced
  // draw; a counting sort keeps this linear in the number of items.
  const int keys = static_cast<int>(meshes.size()) * 2;
  // Counts go one slot above their key, so the running sum turns each slot into its bucket's
  // start. Counts of 2, 0, 3, 1 give 0, 2, 2, 5, 6: key 2 starts at 2 and key 3 at 5.
  bucketStart.assign(static_cast<size_t>(keys) + 1, 0);
  auto keyOf = [&](int i) {
    const MeshDraw& d = frame.meshes[i];
    // Mesh 3 gives key 6, or 7 when its model mirrors it. The two are kept apart because they need
    // opposite front faces, which cannot change within a draw.
    return d.mesh * 2 + (Determinant3(d.model) < 0 ? 1 : 0);
  };
  for (int i : visible) ++bucketStart[static_cast<size_t>(keyOf(i)) + 1];
  for (int k = 0; k < keys; ++k) bucketStart[k + 1] += bucketStart[k];
  order.resize(visible.size());
  bucketCursor.assign(bucketStart.begin(), bucketStart.end() - 1);
  // The cursors are a copy that advances as slots are filled. Walking forward keeps items of one
  // bucket in frame order.
  for (int i : visible) order[static_cast<size_t>(bucketCursor[keyOf(i)]++)] = i;

  // Blended items far to near.
  auto depth = [&](int i) {
    const MeshDraw& d = frame.meshes[i];
    // Depth is the view-space z of the model's origin, not of the mesh's centre. It grows more
    // negative with distance, so ascending order puts the farthest first.
    Vec3 p{d.model.m[12], d.model.m[13], d.model.m[14]};
    const Mat4& v = frame.camera.view;
    return v.m[2] * p.x + v.m[6] * p.y + v.m[10] * p.z + v.m[14];
  };
  std::sort(blended.begin(), blended.end(), [&](int a, int b) { return depth(a) < depth(b); });

  // Opaque items take the slots from 0 and blended ones follow directly. DrawOutlines maps slots
  // back to items by this same layout.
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
      // Only neighbours are merged. The opaque list is already bucketed, so each bucket becomes
      // one group, while blended items of meshes A, B, A stay three groups to keep their depth
      // order.
      if (groups.empty() || groups.back().mesh != d.mesh || groups.back().mirrored != mirrored)
        groups.push_back({d.mesh, mirrored, base + static_cast<int>(k), 0});
      ++groups.back().count;
    }
  };
  emit(order, opaqueGroups, 0);
  emit(blended, blendedGroups, static_cast<int>(order.size()));

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // The whole store is replaced every frame, so slots from an earlier frame mean nothing after
  // this.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceRecord)),
               instances.empty() ? nullptr : instances.data(), GL_STREAM_DRAW);
  stats.meshInstances = static_cast<int>(instances.size());
}

void Renderer::Impl::BindInstances(int first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const GLsizei s = sizeof(InstanceRecord);
  // A record is 80 bytes, so slot 10 starts at byte 800, with the matrix columns at 800, 816, 832
  // and 848 and the colour at 864.
  const size_t base = static_cast<size_t>(first) * sizeof(InstanceRecord);
  // A mat4 attribute occupies four locations in a row, one column each.
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(kInstanceFirstLocation + c, 4, GL_FLOAT, GL_FALSE, s,
                          reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
  glVertexAttribPointer(kInstanceFirstLocation + 4, 4, GL_FLOAT, GL_FALSE, s,
                        reinterpret_cast<void*>(base + offsetof(InstanceRecord, color)));
}

// Draws the groups in the order given, which is what keeps blended items far to near. The program,
// blending and depth state are the caller's; only culling and winding are set here.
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
    // In the browser build a mesh of 840 indices gets 16384 / 840 = 19 instances per draw, so a
    // group of 50 goes out as 19, 19 and 12. The outer max keeps a mesh larger than the limit at
    // one instance per draw; a step of 0 would loop forever.
    const int perDraw = std::max(1, kMaxInstancedIndices / std::max(1, static_cast<int>(gpu.indexCount)));
    for (int done = 0; done < g.count; done += perDraw) {
      BindInstances(g.first + done);
      glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                              std::min(perDraw, g.count - done));
      ++stats.drawCalls;
    }
    stats.triangles += gpu.indexCount / 3 * g.count;
  }
  // The other passes do not set the winding, so the default is put back.
  glFrontFace(GL_CCW);
}

// The program must already be in use, because glUniform writes to the current program and not to
// the one passed in.
void Renderer::Impl::SetLighting(GlProgram& program, const RenderFrame& frame) {
  glUniformMatrix4fv(program.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  Vec3 toLight = (-frame.light.direction).Normalized();
  // A light without a direction is taken to shine from straight above.
  if (toLight.Length() == 0) toLight = {0, 1, 0};
  glUniform3f(program.Uniform("uToLight"), toLight.x, toLight.y, toLight.z);
  SetColor3(program.Uniform("uLightColor"), frame.light.color);
  SetColor3(program.Uniform("uAmbientTop"), frame.light.ambientTop);
  SetColor3(program.Uniform("uAmbientBottom"), frame.light.ambientBottom);
  glUniform1f(program.Uniform("uSpecular"), frame.light.specular);
  const Vec3& cam = frame.camera.position;
  glUniform3f(program.Uniform("uCameraPos"), cam.x, cam.y, cam.z);
  // Fog takes the sky's horizon colour, so distant meshes fade towards what is drawn behind them.
  SetColor3(program.Uniform("uFogColor"), frame.sky.horizon);
  glUniform2f(program.Uniform("uFog"), frame.fog.start, frame.fog.end);
}

// Relies on the lists and instance buffer left by GatherMeshes, so an item culled there gets no
// outline either. The stencil buffer should hold no marks on entry, as it is cleared here only
// once the values run out.
void Renderer::Impl::DrawOutlines(const RenderFrame& frame) {
  // Each outlined item: first its own shape is marked in the stencil buffer
  // (regardless of depth), then its widened hull is drawn wherever that mark is
  // absent, so only the rim outside the silhouette shows. In visible-only mode
  // the hull is depth tested against the scene, so hidden parts get no outline.
  outlined.clear();
  // Collects buffer slots rather than frame indices, because BindInstances needs the slot.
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
    // With 10 opaque items, slot 12 is blended[2].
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
  // The mask also limits glClear, so all eight bits must be writable for the clear in the loop to
  // work.
  glStencilMask(0xFF);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  // Outlines leave no depth behind, so they cannot hide what is drawn later. Depth writes are
  // still off and blending still on when the method returns.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The separate alpha factors keep an opaque target opaque: drawing alpha 0.5 over 1 gives 0.5 +
  // 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  int ref = 0;
  for (int slot : outlined) {
    const MeshDraw& d = itemAt(slot);
    const GpuMesh& gpu = meshes[static_cast<size_t>(d.mesh)];
    // Each item has its own stencil value; the buffer is cleared when they run out.
    if (++ref > 255) {
      glClear(GL_STENCIL_BUFFER_BIT);
      ref = 1;
    }
    glBindVertexArray(gpu.vao);
    BindInstances(slot);

    // The marking draw touches only the stencil: colour is masked off, and width 0 keeps the mesh
    // at its own shape.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glStencilFunc(GL_ALWAYS, ref, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glUniform1f(widthLoc, 0.f);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, 1);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(d.outline.visibleOnly ? GL_LEQUAL : GL_ALWAYS);
    // Only this item's own mark blocks its hull; the marks of other outlined items do not.
    glStencilFunc(GL_NOTEQUAL, ref, 0xFF);
    // The mark is left as it is, so the glow and the rim are both cut by the same silhouette.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // A soft, light glow well past the rim first, then the rim itself at its
    // width and colour: the outline reads as a lit edge on any background, even
    // when its colour is a dark one.
    const Color c = d.outline.color;
    // The glow reaches past the rim by 1/110 of the viewport height but at least 5 pixels: about
    // 9.8 at a height of 1080, and 5 at 550 or below.
    glUniform1f(widthLoc, d.outline.widthPx + std::max(5.f, viewportHeight / 110.f));
    // Each channel is moved 60% of the way to white, so 0 becomes 0.6 and 1 stays 1.
    glUniform4f(colorLoc, c.r * 0.4f + 0.6f, c.g * 0.4f + 0.6f, c.b * 0.4f + 0.6f, c.a * 0.45f);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    glUniform1f(widthLoc, d.outline.widthPx);
    glUniform4f(colorLoc, c.r, c.g, c.b, c.a);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    stats.drawCalls += 3;
    ++stats.outlines;
  }
  glDisable(GL_STENCIL_TEST);
  glDepthFunc(GL_LEQUAL);
}

// Builds every trail as a strip of quads in one shared vertex and index list, so all of them go
// out in a single draw.
void Renderer::Impl::DrawTrails(const RenderFrame& frame) {
  trailVertices.clear();
  trailIndices.clear();
  const Vec3 cam = frame.camera.position;
  // The first row of the view matrix is the camera's right axis in world space. It serves as the
  // side direction until a trail yields one of its own.
  const Vec3 cameraRight{frame.camera.view.m[0], frame.camera.view.m[4], frame.camera.view.m[8]};
  for (const TrailDraw& trail : frame.trails) {
    const int n = static_cast<int>(trail.points.size());
    // At least two points are needed, also because n - 1 is a divisor below.
    if (n < 2 || trail.width <= 0) continue;
    uint32_t base = static_cast<uint32_t>(trailVertices.size());
    Vec3 lastSide = cameraRight;
    for (int i = 0; i < n; ++i) {
      const Vec3& p = trail.points[i];
      float t = static_cast<float>(i) / static_cast<float>(n - 1);  // 0 tail, 1 head
      // The direction runs from the previous point to the next; the clamped indices make it
      // one-sided at both ends.
      Vec3 tangent = trail.points[std::min(i + 1, n - 1)] - trail.points[std::max(i - 1, 0)];
      // The ribbon turns about its own line to face the camera.
      Vec3 side = Cross(tangent, cam - p).Normalized();
      // Coinciding points, or a line aimed straight at the camera, give no side. Reusing the last
      // one keeps the ribbon from collapsing to zero width there.
      if (side.Length() == 0) side = lastSide;
      lastSide = side;
      // Width grows linearly from tail to head. With width 2 and a tail scale of 0.25, the middle
      // has a scale of 0.625 and so a half width of 0.625.
      float half = 0.5f * trail.width * (trail.tailWidthScale + (1 - trail.tailWidthScale) * t);
      Color c = trail.color;
      float a = c.a * t;
      Vec3 l = p - side * half, r = p + side * half;
      trailVertices.push_back({{l.x, l.y, l.z}, {c.r, c.g, c.b, a}});
      trailVertices.push_back({{r.x, r.y, r.z}, {c.r, c.g, c.b, a}});
    }
    for (int i = 0; i + 1 < n; ++i) {
      // Each point owns two vertices, left then right. For base 0 and i = 2 the quad is 4, 5, 7
      // and 4, 7, 6.
      uint32_t a = base + 2 * static_cast<uint32_t>(i);
      trailIndices.insert(trailIndices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
  }
  if (trailIndices.empty()) return;
  trailProgram.Use();
  glUniformMatrix4fv(trailProgram.Uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
  glBindVertexArray(trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(trailVertices.size() * sizeof(TrailVertex)),
               trailVertices.data(), GL_STREAM_DRAW);
  // The index buffer is reached through trailVao, which holds that binding, so the vertex array
  // has to be bound before this upload.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(trailIndices.size() * sizeof(uint32_t)), trailIndices.data(),
               GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(trailIndices.size()), GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
}

// Draws all particles as instances of the unit square in one call, in the order of the frame's
// list; they are not sorted by depth.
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
  // Rows 0 and 1 of the view matrix are the camera's right and up axes in world space, given to
  // the shader for facing the quads to the camera.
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

// Draws each label as the unit square stretched to its text's size, with one call per label
// because each binds its own texture.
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
    // World units per texture pixel. The label's height stands for the font size, not the whole
    // texture: height 0.5 at 50 px gives 0.01, so a 200 by 60 texture becomes 2 by 0.6.
    float unit = label.height / static_cast<float>(options.labelFontPx);
    float w = static_cast<float>(text->width) * unit, h = static_cast<float>(text->height) * unit;
    Mat4 model;
    if (label.faceCamera) {
      // The square runs from 0 to 1, so its origin is the lower left corner; moving back by half
      // the size centres the text on the position.
      Vec3 origin = label.position - right * (w * 0.5f) - up * (h * 0.5f);
      // Written column by column: right times width, up times height, the axis towards the viewer,
      // then the origin.
      const float cols[16] = {right.x * w, right.y * w, right.z * w, 0,      up.x * h, up.y * h,
                              up.z * h,    0,           back.x,      back.y, back.z,   0,
                              origin.x,    origin.y,    origin.z,    1};
      std::memcpy(model.m, cols, sizeof(cols));
    } else {
      // Sizes the square and centres it on the origin before the label's own model matrix places
      // it.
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
  // The last label may have turned depth testing off.
  glEnable(GL_DEPTH_TEST);
}

// Collects quads for all items first, then uploads them once and draws them batch by batch. Later
// items cover earlier ones, since there is no depth test. Batches hold only GL texture names, so
// the textures must stay alive until the draws at the end.
void Renderer::Impl::DrawUi(const RenderFrame& frame) {
  if (frame.ui.empty()) return;
  uiBatches.clear();
  uiVertices.clear();
  std::vector<UiBatch>& batches = uiBatches;
  auto quad = [&](GLuint texture, bool alpha, float x0, float y0, float x1, float y1, float u1,
                  Color c, const PixelRect& whole, float radius) {
    // A quad joins the last batch or starts a new one; looking further back would change the
    // drawing order. Untextured rects share the white texture, so a run of them is one draw.
    if (batches.empty() || batches.back().texture != texture || batches.back().alpha != alpha)
      batches.push_back({texture, alpha, static_cast<int>(uiVertices.size()), 0});
    // Measured from the whole rect rather than the quad, so a partly filled bar keeps the corners
    // of its full shape.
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
    // Screen y points up, so y0 is the bottom edge and takes v = 1.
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
        // An unknown texture id keeps the white texture, so the rect shows in its plain colour.
        if (it != textures.end()) texture = it->second.gl;
      }
      // The radius is held to half the shorter side, so a 100 by 20 rect gets at most 10.
      float radius = std::min(r->cornerRadiusPx, std::min(r->rect.width, r->rect.height) * 0.5f);
      // Fill cuts the quad and its texture range alike: 0.25 of a 200 px rect draws 50 px with u
      // up to 0.25, cropping the image instead of squeezing it.
      quad(texture, false, r->rect.x, r->rect.y, r->rect.x + r->rect.width * fill,
           r->rect.y + r->rect.height, fill, r->color, r->rect, std::max(radius, 0.f));
    } else if (const auto* t = std::get_if<UiTextDraw>(&item)) {
      if (t->color.a <= 0 && t->shadowColor.a <= 0) continue;
      int wrap = t->wrap ? static_cast<int>(std::lround(t->rect.width)) : 0;
      const CachedText* text =
          Text(t->text, static_cast<int>(std::lround(t->fontPx)), wrap, t->align);
      if (!text) continue;
      float w = static_cast<float>(text->width), h = static_cast<float>(text->height);
      // For a text 80 wide in a rect at x = 10 and 200 wide, left gives 10, right 130 and centre
      // 70.
      float x = t->align == TextAlign::Left    ? t->rect.x
                : t->align == TextAlign::Right ? t->rect.x + t->rect.width - w
                                               : t->rect.x + (t->rect.width - w) * 0.5f;
      float y = t->vAlign == TextVAlign::Bottom ? t->rect.y
                : t->vAlign == TextVAlign::Top  ? t->rect.y + t->rect.height - h
                                                : t->rect.y + (t->rect.height - h) * 0.5f;
      // Whole pixels keep the glyphs as sharp as they were rasterised.
      x = std::round(x);
      y = std::round(y);
      PixelRect box{x, y, w, h};
      if (t->shadowColor.a > 0) {
        float sx = x + std::round(t->shadowOffsetPx.x), sy = y + std::round(t->shadowOffsetPx.y);
        // The shadow goes in first so that the text lies over it; both use the same texture and so
        // share a batch.
        quad(text->texture, true, sx, sy, sx + w, sy + h, 1, t->shadowColor, box, 0);
      }
      if (t->color.a > 0) quad(text->texture, true, x, y, x + w, y + h, 1, t->color, box, 0);
    }
  }
  if (uiVertices.empty()) return;

  uiProgram.Use();
  // One unit is one pixel, with the origin at the bottom left.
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

}  // namespace engine
