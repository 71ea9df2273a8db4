/*
 * Turns a RenderFrame into GL calls, using the state held in Impl, which Init fills and Shutdown
 * frees. Draw sets the GL state it relies on, clears, then runs the passes from opaque to blended,
 * because blended passes test against the depth the opaque ones left. It also records the viewport
 * size that ReadPixels uses later. Textures live in a map from id to GL object, and the texture
 * calls look ids up there.
 */
#include "engine/render/Renderer.h"

#include "engine/render/RendererParts.h"

namespace engine {

Renderer::Renderer() : impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(const MeshLibrary& meshes, const RendererOptions& options) {
  // A repeated Init first frees what the previous one built.
  Shutdown();
  impl->library = &meshes;
  impl->options = options;
  if (!impl->Init()) {
    // Calls the Impl directly, because ready is not set yet and the public Shutdown would skip the
    // cleanup of a half-built state.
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
  // Cleared before the early returns, so a skipped draw reports zeros instead of the previous
  // frame's counts.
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

  // glClear obeys the scissor test and the colour, depth and stencil masks, so these are reset
  // first; a depth mask left off would keep the old depth values.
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
  // Alpha has its own source factor of one so that an opaque target stays opaque: 0.5 drawn over 1
  // gives 0.5 + 0.5 * 1 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  if (!r.blendedGroups.empty()) {
    r.meshProgram.Use();
    r.SetLighting(r.meshProgram, frame);
    r.DrawGroups(r.blendedGroups);
  }
  r.DrawTrails(frame);
  r.DrawParticles(frame);
  r.DrawLabels(frame);
  r.DrawUi(frame);

  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  // Runs before the count below, so the statistic holds only the texts that survive the frame.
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
  TextureId id = impl->nextTexture++;
  impl->textures.emplace(id, t);
  // The entry must be in the map by now, since UpdateTexture finds the texture by its id.
  UpdateTexture(id, width, height, rgba);
  return id;
}

bool Renderer::UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba) {
  auto it = impl->textures.find(id);
  if (it == impl->textures.end() || width <= 0 || height <= 0) return false;
  Texture& t = it->second;
  glBindTexture(GL_TEXTURE_2D, t.gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // An unchanged size overwrites the existing storage; any other size allocates it anew and is
  // remembered for the next call.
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

void Renderer::DestroyTexture(TextureId id) {
  auto it = impl->textures.find(id);
  if (it == impl->textures.end()) return;
  glDeleteTextures(1, &it->second.gl);
  impl->textures.erase(it);
}

uint32_t Renderer::GlTexture(TextureId id) const {
  // Uses find rather than indexing, so an unknown id gives 0 without adding an entry.
  auto it = impl->textures.find(id);
  return it == impl->textures.end() ? 0 : it->second.gl;
}

Vec2 Renderer::MeasureText(const std::string& text, float fontPx) {
  if (!impl->ready) return {};
  // The size is rounded to whole pixels, so 31.6 measures as 32.
  const CachedText* t =
      impl->Text(text, static_cast<int>(std::lround(fontPx)), 0, TextAlign::Center);
  return t ? Vec2{static_cast<float>(t->width), static_cast<float>(t->height)} : Vec2{};
}

PixelBuffer Renderer::ReadPixels() const {
  PixelBuffer out;
  // The size comes from the last Draw, so before any draw with a positive viewport the result is
  // empty.
  if (!impl->ready || impl->viewportWidth <= 0 || impl->viewportHeight <= 0) return out;
  out.width = impl->viewportWidth;
  out.height = impl->viewportHeight;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  return out;
}

bool Renderer::SavePng(const std::string& path) const { return ReadPixels().SavePng(path); }

void Renderer::Finish() { glFinish(); }

const RenderStats& Renderer::Stats() const { return impl->stats; }

}  // namespace engine
