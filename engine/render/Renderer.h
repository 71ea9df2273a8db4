#pragma once
// Draws a RenderFrame with OpenGL ES 3.0: sky gradient, lit meshes (instanced
// by mesh), outlines, trails, confetti particles, 3D text labels and the UI.
// Needs a current GLES 3 context (SdlWindow makes one); it owns no window.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class MeshLibrary;

struct RendererOptions {
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  /// Font size labels are rasterised at before scaling into the world.
  int labelFontPx = 64;
  /// A cached text texture unused for this many frames is freed.
  int textCacheFrames = 120;
};

/// What the last Draw did, for benchmarks and tests.
struct RenderStats {
  int drawCalls = 0;
  int meshInstances = 0;    // mesh items drawn
  int culledInstances = 0;  // mesh items outside the view
  int outlines = 0;
  int triangles = 0;
  int cachedTexts = 0;  // text textures alive after the frame
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Builds the GPU state on the current context. Meshes are uploaded from
  /// `meshes` as they are first drawn, including ones added later; the library
  /// must outlive the renderer. False, with the reason logged, if the context
  /// lacks what the renderer needs.
  bool Init(const MeshLibrary& meshes, const RendererOptions& options = {});
  /// Frees all GPU state; the context must still be current. Safe to repeat.
  void Shutdown();
  /// True between a successful Init and Shutdown.
  bool Ready() const;

  /// Draws one frame into the current framebuffer, over the whole viewport
  /// given by the frame's camera. Does nothing before Init.
  void Draw(const RenderFrame& frame);

  /// A texture from RGBA8 pixels, rows top-down (as image decoders give them).
  /// kNoTexture if the size is not positive.
  TextureId CreateTexture(int width, int height, const uint8_t* rgba);
  /// Replaces a texture's pixels (a video frame, say); the size may change.
  bool UpdateTexture(TextureId id, int width, int height, const uint8_t* rgba);
  void DestroyTexture(TextureId id);
  /// The GL texture object of `id` (0 for none), for video that the browser
  /// copies into it directly.
  uint32_t GlTexture(TextureId id) const;

  /// Size in pixels the text takes at a font size, for layout.
  Vec2 MeasureText(const std::string& text, float fontPx);

  /// The pixels of the last drawn frame. Call after Draw and before the
  /// window's Swap (the back buffer is undefined after a swap).
  PixelBuffer ReadPixels() const;
  /// ReadPixels written as a PNG.
  bool SavePng(const std::string& path) const;
  /// Waits until the GPU has done all the work asked of it so far. Where no
  /// display paces the frames (offscreen), unfinished frames would pile up.
  void Finish();

  /// Counts of the last Draw.
  const RenderStats& Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace engine
