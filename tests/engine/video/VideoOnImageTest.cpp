// The way a video reaches the screen: a texture set on a UI image comes out as
// the texture of that image's rect in the renderer's frame, and an image
// without one stays a flat rect.

#include "engine/render/SceneRenderer.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using namespace engine;

using VideoOnImageTest = test::UiFixture;

TEST_F(VideoOnImageTest, AnImagesTextureBecomesItsRectsTexture) {
  GameObject* canvas = MakeCanvas("Canvas");
  auto* video = MakeRect("RawImage", canvas, {900, 506})->AddComponent<Image>();
  video->texture = 42;
  MakeRect("Frame", canvas, {950, 560})->AddComponent<Image>();
  std::vector<UiDraw> out;
  SceneRenderer::AppendUi(ui->BuildDrawList(1080, 1920), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<UiRectDraw>(out[0]).texture, 42u);
  EXPECT_EQ(std::get<UiRectDraw>(out[0]).rect, (PixelRect{90, 707, 900, 506}));
  EXPECT_EQ(std::get<UiRectDraw>(out[1]).texture, kNoTexture);
}

}  // namespace
