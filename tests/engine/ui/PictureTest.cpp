// Run-time pictures: decoding refuses what is not an image or is too large
// before allocating it, JPEG encoding gives bytes that decode back, and an
// Image's picture reaches the draw list; the grid places run-time children.

#include <stb/stb_image_write.h>

#include <string>

#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

std::string Png(int w, int h) {
  std::string out;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 200);
  stbi_write_png_to_func([](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); },
                         &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

TEST(PictureTest, DecodesImagesAndRefusesTheRest) {
  auto p = Picture::Decode(Png(3, 2));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 3);
  EXPECT_EQ(p->height, 2);
  EXPECT_EQ(p->rgba.size(), 3u * 2 * 4);

  // A PNG header claiming 100000 x 100000 pixels: refused from the header alone.
  std::string huge = Png(1, 1);
  const uint32_t side = 100000;
  for (int i = 0; i < 4; ++i) {
    huge[16 + i] = static_cast<char>(side >> (24 - 8 * i));
    huge[20 + i] = static_cast<char>(side >> (24 - 8 * i));
  }
  for (const std::string& bad : {std::string(), std::string("<html>404</html>"), Png(4, 4).substr(0, 20), huge}) {
    std::string error;
    EXPECT_FALSE(Picture::Decode(bad, &error)) << bad.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(PictureTest, JpegDecodesBackToTheSameSize) {
  Picture p;
  p.width = 5;
  p.height = 7;
  p.rgba.assign(5 * 7 * 4, 128);
  const std::string jpeg = p.EncodeJpeg();
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  auto back = Picture::Decode(jpeg);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 7);
  EXPECT_TRUE(Picture{}.EncodeJpeg().empty());
}

class PictureUiTest : public UiFixture {};

TEST_F(PictureUiTest, AnImagesPictureIsDrawnAndTheGridPlacesChildren) {
  GameObject* canvas = MakeCanvas("Canvas");
  GameObject* row = MakeRect("Row", canvas, {1000, 400});
  auto* grid = row->AddComponent<GridLayout>();
  grid->cellSize = {100, 100};
  grid->spacing = {10, 10};
  grid->columns = 3;
  std::vector<GameObject*> cells;
  for (int i = 0; i < 4; ++i) cells.push_back(MakeRect("Cell", row, {50, 50}));
  auto picture = std::make_shared<const Picture>(*Picture::Decode(Png(2, 2)));
  cells[0]->AddComponent<Image>()->picture = picture;
  cells[2]->SetActive(false);  // inactive children take no cell
  Frames(2);
  auto at = [&](int i) { return cells[static_cast<size_t>(i)]->GetComponent<RectTransform>()->anchoredPosition; };
  // Rows centred: three cells of 100 with 10 between span 320.
  EXPECT_EQ(at(0), (Vec2{-160, 0}));
  EXPECT_EQ(at(1), (Vec2{-50, 0}));
  EXPECT_EQ(at(3), (Vec2{60, 0}));
  const UiDrawList list = ui->BuildDrawList(1080, 1920);
  int withPicture = 0;
  for (const UiDrawItem& item : list.items) withPicture += item.picture == picture;
  EXPECT_EQ(withPicture, 1);
}

}  // namespace
}  // namespace engine::test
