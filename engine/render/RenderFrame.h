#pragma once
// A plain description of one frame for the Renderer. Whoever walks the scene
// fills it; the renderer knows nothing of objects or components. Everything is
// a value, so a frame can be built, inspected in tests and drawn in any order.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Picture;

/// Index of a mesh in a MeshLibrary; -1 means none (the draw is skipped).
using MeshId = int32_t;
constexpr MeshId kNoMesh = -1;

/// Handle of a texture made by Renderer::CreateTexture; 0 means none.
using TextureId = uint32_t;
constexpr TextureId kNoTexture = 0;

struct RenderCamera {
  Mat4 view;                // world -> view
  Mat4 projection;          // view -> clip
  Vec3 position;            // world position, for lighting, fog and label facing
  int viewportWidth = 540;  // pixels of the drawable; the UI uses the same pixels
  int viewportHeight = 960;
};

/// Sky as a vertical gradient over view directions: `top` straight up, `horizon`
/// level, `bottom` straight down.
struct SkyGradient {
  Color top{0.45f, 0.75f, 1.f};
  Color horizon{1.f, 0.85f, 0.93f};
  Color bottom{1.f, 0.95f, 0.85f};
};

/// One directional light plus a two-colour ambient (from above, from below).
struct RenderLight {
  Vec3 direction{-0.35f, -1.f, 0.45f};  // the way the light travels
  Color color{1.f, 0.98f, 0.94f};
  Color ambientTop{0.46f, 0.47f, 0.55f};
  Color ambientBottom{0.36f, 0.3f, 0.36f};
  float specular = 0.35f;  // strength of the glossy highlight, 0 = matte
};

/// Distance fog toward the sky's horizon colour; off while end <= start.
struct RenderFog {
  float start = 0.f;
  float end = 0.f;
};

struct OutlineStyle {
  bool enabled = false;
  Color color{1.f, 1.f, 1.f};
  float widthPx = 4.f;
  /// True: the outline shows only where the object itself is visible. False: the
  /// outline also shows through whatever hides the object.
  bool visibleOnly = true;
};

/// One mesh instance. Items sharing a mesh are drawn together (instanced), so
/// thousands of them stay cheap. A base colour alpha below 1 makes it blended
/// (sorted back to front, drawn after the opaque ones).
struct MeshDraw {
  MeshId mesh = kNoMesh;
  Mat4 model;
  Color color;  // multiplies the mesh's vertex colours
  OutlineStyle outline;
};

/// A ribbon through world points, oldest first; the last point is the head. It
/// faces the camera; width and alpha fade toward the tail.
struct TrailDraw {
  std::vector<Vec3> points;
  float width = 0.3f;           // world units at the head
  float tailWidthScale = 0.2f;  // width at the tail as a fraction of `width`
  Color color;                  // at the head; alpha falls to 0 at the tail
};

/// A camera-facing square (confetti), `size` world units across.
struct ParticleDraw {
  Vec3 position;
  float size = 0.1f;
  Color color;
  float rotation = 0.f;  // radians around the view direction
};

/// Text in the world. With `faceCamera` it stands upright at `position` and turns
/// to the camera; otherwise it lies in the XY plane of `model` (centred on its
/// origin, reading along +X, readable from +Z) and `position` is unused.
struct LabelDraw {
  std::string text;
  Vec3 position;
  float height = 0.5f;  // font size in world units
  Color color;
  bool faceCamera = true;
  Mat4 model;
  bool depthTest = true;  // false keeps it in front of everything
};

/// A rectangle in viewport pixels (the drawable's), origin bottom-left.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const PixelRect&) const = default;
};

/// A filled rectangle of the UI; drawn in list order after the 3D scene.
struct UiRectDraw {
  PixelRect rect;
  Color color;  // tints the texture when there is one
  TextureId texture = kNoTexture;
  /// Horizontal fill from the left edge, 0..1 (progress bars); the texture is
  /// cropped, not squeezed.
  float fill = 1.f;
  float cornerRadiusPx = 0.f;
  /// A run-time picture; the render system turns it into `texture` before drawing.
  std::shared_ptr<const Picture> picture{};
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

/// Text of the UI, laid out inside `rect` by the alignments. Lines break at '\n',
/// and at the rect's width when `wrap` is set; text wider than the rect spills over.
struct UiTextDraw {
  std::string text;
  PixelRect rect;
  float fontPx = 32.f;  // font size in pixels
  Color color;
  TextAlign align = TextAlign::Center;
  TextVAlign vAlign = TextVAlign::Middle;
  bool wrap = false;
  Color shadowColor{0, 0, 0, 0};  // drawn first at shadowOffsetPx when its alpha > 0
  Vec2 shadowOffsetPx{2.f, -2.f};
};

using UiDraw = std::variant<UiRectDraw, UiTextDraw>;

/// Everything the renderer draws in one frame, in this order: sky, opaque meshes,
/// outlines, blended meshes, trails, particles, labels, then the UI list in order.
struct RenderFrame {
  RenderCamera camera;
  SkyGradient sky;
  RenderLight light;
  RenderFog fog;
  std::vector<MeshDraw> meshes;
  std::vector<TrailDraw> trails;
  std::vector<ParticleDraw> particles;
  std::vector<LabelDraw> labels;
  std::vector<UiDraw> ui;
};

}  // namespace engine
