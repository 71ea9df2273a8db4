// The game scene as the window shows it: played headless for a scripted start,
// then gathered and drawn offscreen with the software GL driver.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"

// The software GL driver keeps a few allocations of its own until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libglapi\n";
}

namespace {

using namespace engine;

constexpr int kWidth = 270, kHeight = 480;

class GameSceneRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game::RegisterGameAssets();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Kept open until the process ends: closing unloads the GL driver, whose
    // own allocations would then show up as leaks.
    window = new SdlWindow;
    SdlWindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;
    if (!window->Open(options)) return;
    renderer = new Renderer;
    if (!renderer->Init(Runtime::Meshes())) {
      delete renderer;
      renderer = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete renderer;
    renderer = nullptr;
  }
  void SetUp() override {
    if (!renderer) GTEST_SKIP() << "no OpenGL ES 3 context available";
    game::RegisterGameTypes();
    sim = std::make_unique<HeadlessRuntime>(
        HeadlessConfig{{SUNDAE_SOURCE_DIR "/content"}, {}, kWidth, kHeight});
    sim->GetEngine().random.Seed(3);
    ASSERT_TRUE(sim->GetRuntime().LoadScene(1));
  }

  PixelBuffer Draw() {
    gatherer->Gather(kWidth, kHeight, frame);
    renderer->Draw(frame);
    return renderer->ReadPixels();
  }

  static SdlWindow* window;
  static Renderer* renderer;
  std::unique_ptr<HeadlessRuntime> sim;
  std::unique_ptr<SceneRenderer> gatherer;
  RenderFrame frame;
};

SdlWindow* GameSceneRenderTest::window = nullptr;
Renderer* GameSceneRenderTest::renderer = nullptr;

int Difference(Rgba8 a, Rgba8 b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST_F(GameSceneRenderTest, ScriptedStartShowsTheStackWhereItIs) {
  // Start the run and steer to the right for a moment.
  sim->Frames(30);
  sim->Input().PointerDown(135, 150);
  sim->Frames(2);
  for (int i = 1; i <= 8; ++i) {
    sim->Input().PointerMove(135.f + 6.f * i, 150);
    sim->Frames(1);
  }
  sim->Frames(60);
  gatherer = std::make_unique<SceneRenderer>(sim->GetEngine(), Runtime::Meshes());

  const PixelBuffer shown = Draw();
  ASSERT_EQ(shown.width, kWidth);
  ASSERT_TRUE(gatherer->Stats().hasCamera);
  EXPECT_GT(gatherer->Stats().meshes, 10);
  EXPECT_GT(gatherer->Stats().uiItems, 3);
  // Not blank: the track, the props and the UI make many colours.
  std::set<int> colours;
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      const Rgba8 p = shown.At(x, y);
      colours.insert((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
    }
  EXPECT_GT(colours.size(), 40u);

  // The holder has moved right and forward; its tray shows right of the middle.
  GameObject* holder = sim->GetEngine().scenes.FindByPath("/Holder");
  ASSERT_NE(holder, nullptr);
  const Vec3 at = holder->GetTransform().Position();
  ASSERT_GT(at.x, 0.2f);
  ASSERT_GT(at.z, 0.f);
  Vec2 pixel;
  ASSERT_TRUE(SceneRenderer::WorldToScreen(frame.camera, at + Vec3{0, 0.3f, 0}, pixel));
  EXPECT_GT(pixel.x, kWidth / 2.f);
  ASSERT_TRUE(pixel.x > 4 && pixel.y > 4 && pixel.x < kWidth - 4 && pixel.y < kHeight - 4);

  // Without the holder the same spot looks different: what was drawn there was the stack.
  holder->SetActive(false);
  const PixelBuffer hidden = Draw();
  int changed = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const int x = static_cast<int>(pixel.x) + dx, y = static_cast<int>(pixel.y) + dy;
      if (Difference(shown.At(x, y), hidden.At(x, y)) > 30) ++changed;
    }
  EXPECT_GT(changed, 40) << "of 81 pixels around the holder at " << pixel.x << ", " << pixel.y;
  // And it was not just sky there.
  const Rgba8 sky{static_cast<uint8_t>(frame.sky.horizon.r * 255),
                  static_cast<uint8_t>(frame.sky.horizon.g * 255),
                  static_cast<uint8_t>(frame.sky.horizon.b * 255), 255};
  EXPECT_GT(Difference(shown.At(static_cast<int>(pixel.x), static_cast<int>(pixel.y)), sky), 30);
}

}  // namespace
