// The draw list: order, geometry in screen pixels, fill, tints, and the toast.

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// Each item by its sprite or text, in draw order.
std::vector<std::string> Names(const UiDrawList& list) {
  std::vector<std::string> out;
  // The prefix keeps a caption apart from a sprite of the same name.
  for (const UiDrawItem& i : list.items)
    out.push_back(i.kind == UiDrawItem::Kind::Text ? "text:" + i.text : i.sprite);
  return out;
}

class DrawListTest : public UiFixture {
 protected:
  // The sprite name doubles as the object's name. The rect sits at the parent's centre unless the
  // caller moves it.
  Image* AddImage(GameObject* parent, const std::string& sprite, Vec2 size = {100, 100}) {
    Image* image = MakeRect(sprite, parent, size)->AddComponent<Image>();
    image->sprite = sprite;
    return image;
  }
};

TEST_F(DrawListTest, CanvasesBySortOrderThenHierarchyOnlyActive) {
  // Made first but with the higher order, so drawing by creation order would wrongly put the popup
  // before the panel.
  GameObject* top = MakeCanvas("Top", 0, 2);
  GameObject* base = MakeCanvas("Base", 0, 0);
  AddImage(top, "popup");
  Image* panel = AddImage(base, "panel");
  GameObject& p = panel->GetGameObject();
  Text* caption = MakeRect("Caption", &p, {80, 40})->AddComponent<Text>();
  caption->text = "Shop";
  AddImage(&p, "icon");
  // Two ways to be left out: this one has an inactive object, the next an active object with a
  // disabled image.
  AddImage(&p, "hidden")->GetGameObject().SetActive(false);
  AddImage(&p, "off")->SetEnabled(false);
  AddImage(base, "footer");
  // An inactive canvas draws nothing, whatever its order.
  GameObject* hiddenCanvas = MakeCanvas("Hidden", 0, 9);
  AddImage(hiddenCanvas, "never");
  hiddenCanvas->SetActive(false);
  Frames(1);

  // Within a canvas a parent comes before its children and they come before its next sibling, so
  // the panel's caption and icon precede the footer.
  EXPECT_EQ(Names(ui->BuildDrawList(1080, 1920)),
            (std::vector<std::string>{"panel", "text:Shop", "icon", "footer", "popup"}));
}

TEST_F(DrawListTest, RectsAreScreenPixelsWithFillAndTint) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* bar = AddImage(canvas, "bar", {200, 100});
  bar->fillAmount = 0.25f;
  bar->fillMethod = "radial";
  bar->color = {1, 0.5f, 0, 1};
  Image* over = AddImage(canvas, "over");
  over->fillAmount = 1.5f;
  Button* b = over->GetGameObject().AddComponent<Button>();
  b->interactable = false;
  Text* label =
      MakeRect("Label", canvas, {300, 60}, {0.5f, 0}, {0.5f, 0}, {0, 40})->AddComponent<Text>();
  label->text = "Lv.3";
  label->fontSize = 48;
  label->alignment = "lowerRight";
  Frames(1);

  // Half the reference size: every canvas pixel is half a screen pixel.
  UiDrawList list = ui->BuildDrawList(540, 960);
  // Bar, over and label give one item each; the Button component adds none of its own.
  ASSERT_EQ(list.items.size(), 3u);
  const UiDrawItem& r = list.items[0];
  EXPECT_EQ(r.kind, UiDrawItem::Kind::Rect);
  // x and y are the corner nearest the origin: the 200 x 100 bar becomes 100 x 50 about the centre
  // (270, 480), so it starts at (220, 455).
  EXPECT_FLOAT_EQ(r.x, 270 - 50);
  EXPECT_FLOAT_EQ(r.y, 480 - 25);
  EXPECT_FLOAT_EQ(r.width, 100);
  EXPECT_FLOAT_EQ(r.height, 50);
  EXPECT_EQ(r.pivot, (Vec2{270, 480}));
  EXPECT_FLOAT_EQ(r.fillAmount, 0.25f);
  EXPECT_EQ(r.fillMethod, FillMethod::Radial);
  EXPECT_EQ(r.color, (Color{1, 0.5f, 0, 1}));

  EXPECT_FLOAT_EQ(list.items[1].fillAmount, 1) << "fill is clamped to 0..1";
  EXPECT_EQ(list.items[1].color, b->disabledColor) << "an unusable button tints its image";

  const UiDrawItem& t = list.items[2];
  EXPECT_EQ(t.kind, UiDrawItem::Kind::Text);
  // Font size scales with the canvas too, 48 to 24, as does the label's 40 px offset from the
  // bottom edge, to 20.
  EXPECT_FLOAT_EQ(t.fontSize, 24);
  EXPECT_FLOAT_EQ(t.y, 20);
  EXPECT_EQ(t.alignment, TextAlignment::LowerRight);

  // The draw list lays out for the size it is given: a taller screen moves the centre.
  UiDrawList tall = ui->BuildDrawList(1080, 2400);
  // With a match of 0 only the width sets the scale, so it is 1 here and the bar keeps its full
  // height of 100 about y 1200.
  EXPECT_FLOAT_EQ(tall.items[0].y, 1200 - 50);
}

TEST_F(DrawListTest, ScaledAndTurnedElementsCarryScaleAndAngle) {
  GameObject* canvas = MakeCanvas("Canvas");
  Image* dial = AddImage(canvas, "dial", {200, 40});
  // Scale goes into the item's size, 200 x 0.5 = 100 and 40 x 2 = 80, while the turn stays apart
  // in angle; x is the left edge before turning.
  dial->GetTransform().SetLocalScale({0.5f, 2, 1});
  dial->GetTransform().SetLocalEulerAngles({0, 0, 30});
  Frames(1);
  const UiDrawList list = ui->BuildDrawList(1080, 1920);
  const UiDrawItem& r = list.items.at(0);
  EXPECT_NEAR(r.width, 100, 1e-3f);
  EXPECT_NEAR(r.height, 80, 1e-3f);
  EXPECT_NEAR(r.angle, 30, 1e-3f);
  EXPECT_NEAR(r.x, 540 - 50, 1e-3f);
}

TEST_F(DrawListTest, ToastShowsForTwoRealSecondsOnTop) {
  // Even a canvas of order 100 stays below the toast.
  GameObject* canvas = MakeCanvas("Canvas", 0, 100);
  AddImage(canvas, "panel");
  engine.clock.timeScale = 0;  // a paused game still times its notices
  ui->ShowToast("Check your internet connection..!");
  Frames(60);  // 1 s
  UiDrawList list = ui->BuildDrawList(1080, 1920);
  // One item for the panel and two for the toast, its text last.
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items.back().text, "Check your internet connection..!");
  EXPECT_LT(list.items.back().y, 1920 / 4) << "at the bottom of the screen";
  EXPECT_EQ(ui->GetToast().Alpha(), 1);

  ui->ShowToast("You earned 60 money!!");  // replaces the one showing and starts over
  // 1.5 s into the second toast but 2.5 s after the first, so it is still up only because the time
  // started over.
  Frames(90);
  EXPECT_EQ(ui->GetToast().Text(), "You earned 60 money!!");
  // 121 frames in all, one past two seconds, so rounding in the summed steps cannot leave it
  // showing.
  Frames(31);
  EXPECT_FALSE(ui->GetToast().Visible());
  EXPECT_EQ(ui->BuildDrawList(1080, 1920).items.size(), 1u);
}

}  // namespace
}  // namespace engine::test
