#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/MeshLibrary.h"
#include "game/assets/GameMeshes.h"

// The software GL driver keeps a few allocations of its own until exit; they are
// not ours to free, so the leak checker (sanitized builds) skips them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libglapi\n";
}

namespace engine {
namespace {

// Most tests draw into a quarter of the window; the screenshot uses all of it.
constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;
constexpr int kWidth = 270;
constexpr int kHeight = 480;

RenderCamera Camera(Vec3 eye, Vec3 target, int width = kWidth, int height = kHeight) {
  RenderCamera c;
  c.view = Mat4::LookAt(eye, target, {0, 1, 0});
  c.projection = Mat4::Perspective(60 * kDegToRad, static_cast<float>(width) / height, 0.1f, 200.f);
  c.position = eye;
  c.viewportWidth = width;
  c.viewportHeight = height;
  return c;
}

// Where a world point lands in the viewport, in pixels from the bottom-left.
Vec2 Project(const RenderCamera& c, Vec3 p) {
  Mat4 vp = c.projection * c.view;
  float x = vp.m[0] * p.x + vp.m[4] * p.y + vp.m[8] * p.z + vp.m[12];
  float y = vp.m[1] * p.x + vp.m[5] * p.y + vp.m[9] * p.z + vp.m[13];
  float w = vp.m[3] * p.x + vp.m[7] * p.y + vp.m[11] * p.z + vp.m[15];
  return {(x / w * 0.5f + 0.5f) * c.viewportWidth, (y / w * 0.5f + 0.5f) * c.viewportHeight};
}

bool Reddish(Rgba8 p) { return p.r > 120 && p.g < p.r / 2 && p.b < p.r / 2; }
bool Near(Rgba8 p, Color c, int tolerance = 12) {
  auto close = [&](uint8_t v, float f) {
    return std::abs(v - static_cast<int>(f * 255)) <= tolerance;
  };
  return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

// A sky that is easy to tell from the objects: blue above, pale below.
SkyGradient TestSky() {
  SkyGradient s;
  s.top = {0.2f, 0.4f, 1.f};
  s.horizon = {0.8f, 0.9f, 1.f};
  s.bottom = {0.6f, 0.6f, 0.6f};
  return s;
}

// One window and renderer for the whole suite: making a software GL context
// per test would only slow the run.
class RendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each fixture class runs this once; they share the window.
    if (!window) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      window = new SdlWindow;
      SdlWindowOptions options;
      options.width = kWindowWidth;
      options.height = kWindowHeight;
      options.hidden = true;
      options.vsync = false;
      window->Open(options);
    }
    if (!window->IsOpen()) return;
    game::DefineGameMeshes();  // the scenes drawn here are in the game's look
    meshes = new MeshLibrary;
    renderer = new Renderer;
    if (!renderer->Init(*meshes)) {
      delete renderer;
      renderer = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete renderer;
    delete meshes;
    renderer = nullptr;
    meshes = nullptr;
    // The window stays open until the process ends: closing it unloads the GL
    // driver, whose own allocations would then show up as anonymous leaks.
  }
  void SetUp() override {
    if (!renderer) GTEST_SKIP() << "no OpenGL ES 3 context available";
  }

  RenderFrame Frame() const {
    RenderFrame f;
    f.camera = Camera({0, 0, 5}, {0, 0, 0});
    f.sky = TestSky();
    f.light.direction = {0, 0, -1};  // straight at the faces the camera sees
    f.light.specular = 0;
    return f;
  }
  MeshDraw Cube(Vec3 at, Color color, Vec3 size = {1, 1, 1}) const {
    MeshDraw d;
    d.mesh = meshes->Find("cube");
    d.model = Mat4::TRS(at, {}, size);
    d.color = color;
    return d;
  }
  PixelBuffer Render(const RenderFrame& f) {
    renderer->Draw(f);
    return renderer->ReadPixels();
  }

  static SdlWindow* window;
  static MeshLibrary* meshes;
  static Renderer* renderer;
};

SdlWindow* RendererTest::window = nullptr;
MeshLibrary* RendererTest::meshes = nullptr;
Renderer* RendererTest::renderer = nullptr;

TEST_F(RendererTest, WindowGivesTheRequestedDrawable) {
  int w = 0, h = 0;
  window->DrawableSize(w, h);
  EXPECT_EQ(w, kWindowWidth);
  EXPECT_EQ(h, kWindowHeight);
}

TEST_F(RendererTest, SkyFillsTheFrameWithItsGradient) {
  RenderFrame f = Frame();
  f.camera = Camera({0, 0, 0}, {0, 0, -1});
  PixelBuffer img = Render(f);
  ASSERT_EQ(img.width, kWidth);
  ASSERT_EQ(img.height, kHeight);
  // Looking level: the middle row is the horizon colour, above it bluer, below greyer.
  EXPECT_TRUE(Near(img.At(kWidth / 2, kHeight / 2), f.sky.horizon, 16));
  Rgba8 top = img.At(kWidth / 2, kHeight - 1), bottom = img.At(kWidth / 2, 0);
  EXPECT_LT(top.r, img.At(kWidth / 2, kHeight / 2).r);
  EXPECT_GT(top.b, top.r + 60);
  EXPECT_LT(bottom.b, img.At(kWidth / 2, kHeight / 2).b - 30);
  EXPECT_LT(bottom.g, img.At(kWidth / 2, kHeight / 2).g - 20);
}

TEST_F(RendererTest, ObjectsLandWhereTheCameraProjectsThem) {
  const Vec3 positions[] = {{0, 0, 0}, {1.2f, 0, 0}, {-1, 2, 0}, {0.5f, -2.5f, -3}};
  for (Vec3 at : positions) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y << "," << at.z);
    RenderFrame f = Frame();
    f.meshes.push_back(Cube(at, {1, 0, 0}, {0.6f, 0.6f, 0.6f}));
    PixelBuffer img = Render(f);
    Vec2 p = Project(f.camera, at);
    EXPECT_TRUE(Reddish(img.At(static_cast<int>(p.x), static_cast<int>(p.y))));
    // The corners stay sky.
    EXPECT_FALSE(Reddish(img.At(1, 1)));
    EXPECT_FALSE(Reddish(img.At(kWidth - 2, kHeight - 2)));
    EXPECT_GT(img.At(kWidth - 2, kHeight - 2).b, 200);
  }
}

TEST_F(RendererTest, MirroredCameraGivesTheMirroredPicture) {
  // A mirrored projection turns every triangle's winding around; culling must
  // follow or the inside of the cube would show.
  RenderFrame f = Frame();
  f.camera = Camera({2, 2, 4}, {0, 0, 0});
  MeshDraw cube = Cube({0, 0, 0}, {1, 0.8f, 0.2f}, {1.5f, 1.5f, 1.5f});
  f.meshes.push_back(cube);
  PixelBuffer plain = Render(f);
  Mat4 flip = Mat4::TRS({}, {}, {-1, 1, 1});
  f.camera.projection = flip * f.camera.projection;
  PixelBuffer mirrored = Render(f);
  // A mirrored model under the mirrored camera reads the same as the original.
  int differing = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) {
      Rgba8 a = plain.At(x, y), b = mirrored.At(kWidth - 1 - x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++differing;
    }
  EXPECT_LT(differing, 40);
  f.camera.projection = flip * f.camera.projection;  // back to normal
  f.meshes[0].model = Mat4::TRS({}, {}, {-1.5f, 1.5f, 1.5f});
  PixelBuffer mirroredModel = Render(f);
  differing = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) {
      Rgba8 a = plain.At(x, y), b = mirroredModel.At(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++differing;
    }
  EXPECT_LT(differing, 40) << "a cube mirrored in place looks the same";
}

class OutlineTest : public RendererTest {
 protected:
  // Pixels of the outline colour along the middle row, right of the centre.
  int OutlineRun(const PixelBuffer& img, Color outline) {
    int run = 0;
    for (int x = kWidth / 2; x < kWidth; ++x)
      if (Near(img.At(x, kHeight / 2), outline, 40)) ++run;
    return run;
  }
  const Color yellow{1, 1, 0};
};

TEST_F(OutlineTest, OutlineRingsTheObjectAtItsWidth) {
  for (float width : {3.f, 8.f}) {
    SCOPED_TRACE(width);
    RenderFrame f = Frame();
    MeshDraw cube = Cube({0, 0, 0}, {1, 0, 0});
    f.meshes.push_back(cube);
    EXPECT_EQ(OutlineRun(Render(f), yellow), 0);
    f.meshes[0].outline = {true, yellow, width, true};
    PixelBuffer img = Render(f);
    EXPECT_NEAR(OutlineRun(img, yellow), width, 2.5f);
    // Only the rim: the face itself keeps its colour.
    EXPECT_TRUE(Reddish(img.At(kWidth / 2, kHeight / 2)));
  }
}

TEST_F(OutlineTest, VisibleOnlyHidesTheOutlineBehindOtherGeometry) {
  // A grey wall in front covers the right half of the outlined cube.
  RenderFrame f = Frame();
  MeshDraw cube = Cube({0, 0, 0}, {1, 0, 0});
  cube.outline = {true, yellow, 6.f, true};
  f.meshes.push_back(cube);
  f.meshes.push_back(Cube({1.5f, 0, 1.5f}, {0.5f, 0.5f, 0.5f}, {2.5f, 3, 0.2f}));
  EXPECT_EQ(OutlineRun(Render(f), yellow), 0);
  f.meshes[0].outline.visibleOnly = false;
  EXPECT_GE(OutlineRun(Render(f), yellow), 4);
}

TEST_F(RendererTest, BlendedMeshMixesWithWhatIsBehind) {
  RenderFrame f = Frame();
  f.meshes.push_back(Cube({0, 0, -2}, {0, 0, 1}, {3, 3, 0.1f}));
  f.meshes.push_back(Cube({0, 0, 0}, {1, 0, 0, 0.5f}));
  Rgba8 p = Render(f).At(kWidth / 2, kHeight / 2);
  EXPECT_GT(p.r, 80);
  EXPECT_GT(p.b, 60);
  EXPECT_LT(p.g, 80);
}

TEST_F(RendererTest, ManyItemsOfOneMeshAreOneDrawAndHiddenOnesAreCulled) {
  RenderFrame f = Frame();
  // A wall of small cubes, all in view, and a row behind the camera.
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j)
      f.meshes.push_back(
          Cube({-1.45f + 0.1f * i, -1.45f + 0.1f * j, 0}, {1, 0.5f, 0.7f}, {0.05f, 0.05f, 0.05f}));
  for (int i = 0; i < 50; ++i) f.meshes.push_back(Cube({0, 0, 6.f + i}, {1, 1, 1}));
  renderer->Draw(f);
  const RenderStats& s = renderer->Stats();
  EXPECT_EQ(s.meshInstances, 900);
  EXPECT_EQ(s.culledInstances, 50);
  EXPECT_EQ(s.drawCalls, 2);  // sky + one instanced draw
  EXPECT_EQ(s.triangles, 900 * 12);
}

TEST_F(RendererTest, TrailAndParticlesShowTheirColours) {
  RenderFrame f = Frame();
  TrailDraw trail;
  trail.points = {{-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  trail.width = 0.5f;
  trail.color = {0, 1, 0};
  f.trails.push_back(trail);
  ParticleDraw confetti;
  confetti.position = {0, 1.5f, 0};
  confetti.size = 0.4f;
  confetti.color = {1, 0, 1};
  f.particles.push_back(confetti);
  PixelBuffer img = Render(f);
  Vec2 head = Project(f.camera, {1.4f, 0, 0}), tail = Project(f.camera, {-1.4f, 0, 0});
  Rgba8 h = img.At(static_cast<int>(head.x), static_cast<int>(head.y));
  Rgba8 t = img.At(static_cast<int>(tail.x), static_cast<int>(tail.y));
  EXPECT_GT(h.g, 200);
  EXPECT_LT(h.r, 120);
  EXPECT_GT(t.r, h.r + 60) << "the tail fades toward the sky";
  Vec2 c = Project(f.camera, confetti.position);
  Rgba8 p = img.At(static_cast<int>(c.x), static_cast<int>(c.y));
  EXPECT_GT(p.r, 150);
  EXPECT_GT(p.b, 150);
  EXPECT_LT(p.g, 80);
}

class UiTest : public RendererTest {
 protected:
  static bool Green(Rgba8 p) { return p.g > 200 && p.r < 60 && p.b < 60; }
};

TEST_F(UiTest, RectFillCoversItsShareFromTheLeft) {
  for (float fill : {0.5f, 0.25f, 1.f}) {
    SCOPED_TRACE(fill);
    RenderFrame f = Frame();
    UiRectDraw bar;
    bar.rect = {20, 100, 200, 40};
    bar.color = {0, 1, 0};
    bar.fill = fill;
    f.ui.push_back(bar);
    PixelBuffer img = Render(f);
    int covered = 0;
    for (int x = 0; x < kWidth; ++x) covered += Green(img.At(x, 120)) ? 1 : 0;
    EXPECT_NEAR(covered, 200 * fill, 1.5f);
    EXPECT_TRUE(Green(img.At(21, 120)));
    EXPECT_FALSE(Green(img.At(20, 150)));
  }
}

TEST_F(UiTest, RoundedCornersAndTexturesKeepTheirOrientation) {
  // Texture: top row red, bottom row blue (rows top-down, as decoders give them).
  const uint8_t pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  TextureId tex = renderer->CreateTexture(2, 2, pixels);
  ASSERT_NE(tex, kNoTexture);
  RenderFrame f = Frame();
  UiRectDraw r;
  r.rect = {50, 50, 100, 100};
  r.texture = tex;
  r.cornerRadiusPx = 30;
  f.ui.push_back(r);
  PixelBuffer img = Render(f);
  EXPECT_GT(img.At(100, 140).r, 200);
  EXPECT_GT(img.At(100, 60).b, 200);
  EXPECT_LT(img.At(100, 60).r, 60);
  // The very corner is cut away by the rounding: neither red nor blue there.
  Rgba8 corner = img.At(51, 51);
  EXPECT_FALSE(corner.r > 200 && corner.b < 60);
  EXPECT_FALSE(corner.b > 200 && corner.r < 60);
  renderer->DestroyTexture(tex);
  // A destroyed texture no longer tints: the rect draws in its plain colour.
  f.ui[0] = UiRectDraw{{50, 50, 100, 100}, {0, 1, 0}, tex, 1.f, 0.f};
  EXPECT_TRUE(Green(Render(f).At(100, 140)));
}

TEST_F(UiTest, TextDrawsInsideItsRectByAlignment) {
  const PixelRect rect{10, 200, 250, 60};
  for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    SCOPED_TRACE(static_cast<int>(align));
    RenderFrame f = Frame();
    UiRectDraw back;
    back.rect = {0, 0, kWidth, kHeight};
    back.color = {0, 0, 0};
    f.ui.push_back(back);
    UiTextDraw text;
    text.text = "SUNDAE";
    text.rect = rect;
    text.fontPx = 36;
    text.color = {1, 1, 1};
    text.align = align;
    f.ui.push_back(text);
    PixelBuffer img = Render(f);
    int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1, lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (img.At(x, y).r > 128) {
          ++lit;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    ASSERT_GT(lit, 300);
    EXPECT_GE(minY, rect.y);
    EXPECT_LE(maxY, rect.y + rect.height);
    EXPECT_GE(minX, rect.x);
    EXPECT_LE(maxX, rect.x + rect.width);
    float centre = (minX + maxX) * 0.5f;
    if (align == TextAlign::Left) {
      EXPECT_LT(minX, rect.x + 8);
    } else if (align == TextAlign::Right) {
      EXPECT_GT(maxX, rect.x + rect.width - 8);
    } else {
      EXPECT_NEAR(centre, rect.x + rect.width / 2, 6);
    }
  }
}

TEST_F(RendererTest, LabelsDrawTextInTheWorld) {
  RenderFrame f = Frame();
  LabelDraw label;
  label.text = "+1";
  label.position = {0, 0, 0};
  label.height = 1.f;
  label.color = {1, 0, 0};
  f.labels.push_back(label);
  PixelBuffer img = Render(f);
  int lit = 0;
  for (int y = kHeight / 2 - 40; y < kHeight / 2 + 40; ++y)
    for (int x = kWidth / 2 - 60; x < kWidth / 2 + 60; ++x) lit += Reddish(img.At(x, y)) ? 1 : 0;
  EXPECT_GT(lit, 200);
  // The same label turned away from the camera by its model matrix is seen edge-on.
  f.labels[0].faceCamera = false;
  f.labels[0].model = Mat4::TRS({}, Quat::AxisAngle({0, 1, 0}, kPi / 2), {1, 1, 1});
  img = Render(f);
  lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += Reddish(img.At(x, y)) ? 1 : 0;
  EXPECT_LT(lit, 20);
}

TEST_F(RendererTest, BadItemsAreSkippedWithoutHarm) {
  RenderFrame f = Frame();
  MeshDraw unknown = Cube({0, 0, 0}, {1, 0, 0});
  unknown.mesh = 9999;
  f.meshes.push_back(unknown);
  unknown.mesh = kNoMesh;
  f.meshes.push_back(unknown);
  f.trails.push_back(TrailDraw{});  // no points
  TrailDraw still;
  still.points = {{0, 0, 0}, {0, 0, 0}};
  f.trails.push_back(still);
  f.labels.push_back(LabelDraw{});  // empty text
  f.ui.push_back(UiTextDraw{});
  UiRectDraw negative;
  negative.rect = {0, 0, -5, 10};
  f.ui.push_back(negative);
  PixelBuffer img = Render(f);
  EXPECT_FALSE(Reddish(img.At(kWidth / 2, kHeight / 2)));
  EXPECT_EQ(renderer->CreateTexture(0, 4, nullptr), kNoTexture);
  EXPECT_FALSE(renderer->UpdateTexture(12345, 1, 1, nullptr));
  f.camera.viewportWidth = 0;
  renderer->Draw(f);  // nothing to draw into
}

TEST_F(RendererTest, TextTexturesAreFreedWhenNoLongerShown) {
  RenderFrame f = Frame();
  for (int i = 0; i < 10; ++i) {
    UiTextDraw text;
    text.text = "score " + std::to_string(i);
    f.ui.push_back(text);
  }
  renderer->Draw(f);
  const int withTexts = renderer->Stats().cachedTexts;
  EXPECT_GE(withTexts, 10);
  f.ui.clear();
  for (int i = 0; i < RendererOptions{}.textCacheFrames + 2; ++i) renderer->Draw(f);
  EXPECT_EQ(renderer->Stats().cachedTexts, 0);
}

// A small scene in the game's look: track, cones with cream, a machine, a sky.
RenderFrame DemoFrame(const MeshLibrary& meshes) {
  RenderFrame f;
  f.camera = Camera({0, 5.2f, -6.2f}, {0, 0.6f, 6}, kWindowWidth, kWindowHeight);
  f.camera.projection = Mat4::Perspective(
      55 * kDegToRad, static_cast<float>(kWindowWidth) / kWindowHeight, 0.1f, 200.f);
  f.sky.top = {0.38f, 0.7f, 1.f};
  f.sky.horizon = {1.f, 0.86f, 0.94f};
  f.sky.bottom = {1.f, 0.92f, 0.86f};
  f.fog = {28.f, 70.f};
  auto add = [&](const char* mesh, Vec3 at, Vec3 scale, Color color, Quat rotation = {}) {
    MeshDraw d;
    d.mesh = meshes.Find(mesh);
    d.model = Mat4::TRS(at, rotation, scale);
    d.color = color;
    f.meshes.push_back(d);
    return f.meshes.size() - 1;
  };
  const Color pink{1.f, 0.76f, 0.85f}, white{1.f, 0.97f, 0.98f};
  for (int k = 0; k < 14; ++k) {
    const char* mesh = k == 4 ? "rainbow" : "track";
    add(mesh, {0, -0.25f, 4.f * k}, {3.2f, 0.5f, 4.f}, k == 4 ? Color{} : (k % 2 ? pink : white));
  }
  for (float x : {-1.72f, 1.72f})
    add("track", {x, 0.05f, 26}, {0.24f, 0.5f, 56}, {0.78f, 0.62f, 1.f});

  // The player's stack: nested cones, cream, sprinkles and a cherry, outlined.
  const Color vanilla{1.f, 0.96f, 0.86f};
  for (int i = 0; i < 3; ++i) {
    size_t c = add("cone", {0, 0.3f * i, 1}, {0.9f, 0.9f, 0.9f}, {});
    f.meshes[c].outline = {true, {1, 1, 1}, 3.f, true};
  }
  size_t cream = add("cream", {0, 0.6f + 0.86f, 1}, {0.95f, 0.95f, 0.95f}, vanilla);
  f.meshes[cream].outline = {true, {1, 1, 1}, 3.f, true};
  add("sprinkles", {0, 0.6f + 0.86f + 0.4f, 1}, {0.62f, 0.7f, 0.62f}, {});
  // A soft round shadow under the stack.
  add("cylinder", {0, 0.01f, 1}, {0.9f, 0.01f, 0.9f}, {0.35f, 0.1f, 0.25f, 0.22f});
  add("cherry", {0, 0.6f + 0.86f + 0.86f, 1}, {1.1f, 1.1f, 1.1f}, {});

  // Cones to collect.
  const struct {
    Vec3 at;
    Color cream;
  } pickups[] = {{{-0.9f, 0, 6}, {0.55f, 0.32f, 0.2f}},
                 {{0.9f, 0, 8.5f}, {0.7f, 1.f, 0.84f}},
                 {{0, 0, 11}, {1.f, 0.62f, 0.76f}}};
  for (const auto& p : pickups) {
    add("cone", p.at, {0.8f, 0.8f, 0.8f}, {});
    add("cream", p.at + Vec3{0, 0.76f, 0}, {0.85f, 0.85f, 0.85f}, p.cream);
  }
  add("strawberry", {-0.9f, 0.02f, 13.5f}, {1.2f, 1.2f, 1.2f}, {});
  add("straw", {0.9f, 0, 14.5f}, {1.4f, 0.9f, 1.4f}, {}, Quat::AxisAngle({0, 0, 1}, 0.5f));

  add("machine", {0, 0, 17}, {1, 1, 1}, {});
  add("obstacle", {0.75f, 0, 21}, {1.3f, 1.2f, 1.f}, {});
  add("obstacle", {-0.75f, 0, 24}, {1.3f, 1.2f, 1.f}, {});
  add("gate", {0, 0, 29}, {1.1f, 1.1f, 1.f}, {0.8f, 0.9f, 1.f});
  add("block", {0, 0.35f, 33}, {0.7f, 0.7f, 0.7f}, {1.f, 0.82f, 0.3f});

  TrailDraw trail;
  for (int i = 0; i <= 10; ++i) trail.points.push_back({0, 0.02f, -1.5f + 0.22f * i});
  trail.width = 0.45f;
  trail.color = {1.f, 0.55f, 0.75f, 0.8f};
  f.trails.push_back(trail);

  uint32_t seed = 5;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const Color confetti[] = {
      {1, 0.4f, 0.7f}, {1, 0.85f, 0.25f}, {0.35f, 0.75f, 1}, {0.5f, 0.9f, 0.5f}};
  for (int i = 0; i < 70; ++i) {
    ParticleDraw p;
    p.position = {rnd() * 4 - 2, 1.f + rnd() * 3.5f, 27.f + rnd() * 3};
    p.size = 0.12f + rnd() * 0.08f;
    p.color = confetti[i % 4];
    p.rotation = rnd() * 6.28f;
    f.particles.push_back(p);
  }

  LabelDraw plus;
  plus.text = "+1";
  plus.position = {-0.9f, 1.9f, 6};
  plus.height = 0.6f;
  plus.color = {1.f, 0.3f, 0.58f};
  f.labels.push_back(plus);

  // UI: level progress at the top, score, and a hint.
  UiRectDraw barBack;
  barBack.rect = {90, 860, 360, 30};
  barBack.color = {1, 1, 1, 0.75f};
  barBack.cornerRadiusPx = 15;
  f.ui.push_back(barBack);
  UiRectDraw bar = barBack;
  bar.rect = {94, 864, 352, 22};
  bar.color = {1.f, 0.45f, 0.68f};
  bar.cornerRadiusPx = 11;
  bar.fill = 0.45f;
  f.ui.push_back(bar);
  auto text = [&](const char* s, PixelRect r, float px, Color c, TextAlign a) {
    UiTextDraw t;
    t.text = s;
    t.rect = r;
    t.fontPx = px;
    t.color = c;
    t.align = a;
    t.shadowColor = {0.5f, 0.15f, 0.35f, 0.7f};
    t.shadowOffsetPx = {2, -3};
    f.ui.push_back(t);
  };
  text("3", {30, 855, 50, 40}, 34, {1, 1, 1}, TextAlign::Center);
  text("4", {460, 855, 50, 40}, 34, {1, 1, 1}, TextAlign::Center);
  text("120", {20, 800, 200, 44}, 38, {1, 1, 1}, TextAlign::Left);
  text("HOLD & DRAG TO MOVE", {0, 90, kWindowWidth, 50}, 30, {1, 1, 1}, TextAlign::Center);
  return f;
}

TEST_F(RendererTest, DemoFrameScreenshot) {
  RenderFrame f = DemoFrame(*meshes);
  PixelBuffer img = Render(f);
  ASSERT_EQ(img.width, kWindowWidth);
  // Not blank: the frame holds many distinct colours.
  std::vector<bool> seen(1 << 12);
  int distinct = 0;
  for (int y = 0; y < img.height; y += 3)
    for (int x = 0; x < img.width; x += 3) {
      Rgba8 p = img.At(x, y);
      int key = (p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4);
      if (!seen[key]) {
        seen[key] = true;
        ++distinct;
      }
    }
  EXPECT_GT(distinct, 150);
  // Written for the docs when SUNDAE_SCREENSHOTS names a folder, else next to the build.
  const char* dir = std::getenv("SUNDAE_SCREENSHOTS");
  std::filesystem::path out =
      std::filesystem::path(dir ? dir : SUNDAE_BINARY_DIR) / "render-test.png";
  EXPECT_TRUE(img.SavePng(out.string()));
}

}  // namespace
}  // namespace engine
