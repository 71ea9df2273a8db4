// The canvas scaler, the rect layout and hit testing at several screen sizes.

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

struct ScaleCase {
  float w, h, match, scale;
};

TEST(CanvasScaler, ScaleBlendsWidthAndHeightInLogSpace) {
  const ScaleCase cases[] = {
      {1080, 1920, 0, 1},
      {1080, 1920, 1, 1},
      {540, 960, 0.5f, 0.5f},
      {1080, 2400, 0, 1},
      {1080, 2400, 1, 1.25f},
      {1200, 1600, 1, 1600.f / 1920},
      {1200, 1600, 0, 1200.f / 1080},
      // Halfway in log space is the geometric mean, not the average.
      {1080, 2400, 0.5f, std::sqrt(1.25f)},
      {2160, 1920, 0.5f, std::sqrt(2.f)},
      // Out-of-range matches are clamped; empty screens do not divide by zero.
      {1080, 2400, 7, 1.25f},
      {0, 1920, 0, 1},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    EXPECT_NEAR(Canvas::ScaleFor({c.w, c.h}, Canvas::kReferenceResolution, c.match), c.scale,
                1e-5f);
  }
}

// An expanding canvas always holds the whole reference rect: on a phone taller
// than the reference it grows in height, on a tablet or a landscape window in width.
TEST(CanvasScaler, ExpandFitsTheWholeReferenceOnEveryScreen) {
  const ScaleCase cases[] = {
      {1080, 1920, 0, 1},
      {540, 960, 0, 0.5f},
      {1080, 2400, 0, 1},
      {1536, 2048, 0, 2048.f / 1920},
      {1280, 720, 0, 720.f / 1920},
      {0, 720, 0, 1},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const float scale = Canvas::ExpandScaleFor({c.w, c.h}, Canvas::kReferenceResolution);
    EXPECT_NEAR(scale, c.scale, 1e-5f);
    if (c.w > 0) {
      EXPECT_GE(c.w / scale, Canvas::kReferenceResolution.x - 1e-2f);
      EXPECT_GE(c.h / scale, Canvas::kReferenceResolution.y - 1e-2f);
    }
  }
}

// A panel pinned to the top-right corner with a button in its bottom-left
// corner and a label inside the button.
class LayoutTest : public UiFixture {
 protected:
  void Build(float match) {
    canvas = MakeCanvas("Canvas", match);
    panel = MakeRect("Panel", canvas, {400, 300}, {1, 1}, {1, 1}, {-20, -20});
    panel->AddComponent<Image>();
    button = MakeRect("Button", panel, {100, 50}, {0, 0}, {0, 0}, {10, 10});
    button->AddComponent<Image>();
    buttonComponent = button->AddComponent<Button>();
    label = MakeRect("Label", button, {60, 20});
    label->AddComponent<Text>()->text = "Go";
  }
  GameObject *canvas = nullptr, *panel = nullptr, *button = nullptr, *label = nullptr;
  Button* buttonComponent = nullptr;
};

struct ScreenCase {
  int w, h;
  float match;
  float scale;  // screen px per canvas px
  float canvasW, canvasH;
};

TEST_F(LayoutTest, NestedRectsLandOnCanvasPixelsAndHitAtEveryScreenSize) {
  const ScreenCase cases[] = {
      {1080, 1920, 0, 1, 1080, 1920},
      {540, 960, 0, 0.5f, 1080, 1920},
      {1080, 2400, 0, 1, 1080, 2400},
      {1440, 2560, 0, 1440.f / 1080, 1080, 1920},
      {1200, 1600, 1, 1600.f / 1920, 1440, 1920},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    engine.scenes.UnloadAll();
    Build(c.match);
    SetScreen(c.w, c.h);

    // World x, y are canvas pixels: the panel's pivot is its top-right corner.
    Vec3 p = panel->GetTransform().Position();
    EXPECT_NEAR(p.x, c.canvasW - 20, 1e-3f);
    EXPECT_NEAR(p.y, c.canvasH - 20, 1e-3f);
    // The button sits 10 px inside the panel's bottom-left corner.
    Vec3 b = button->GetTransform().Position();
    EXPECT_NEAR(b.x, c.canvasW - 420 + 10, 1e-3f);
    EXPECT_NEAR(b.y, c.canvasH - 320 + 10, 1e-3f);
    // The label (no raycast target) is centred in the button.
    Vec3 l = label->GetTransform().Position();
    EXPECT_NEAR(l.x, b.x + 50, 1e-3f);
    EXPECT_NEAR(l.y, b.y + 25, 1e-3f);

    auto screen = [&](float x, float y) { return Vec2{x * c.scale, y * c.scale}; };
    // On the label: the topmost target is the button's image, and a press goes to the button.
    EXPECT_EQ(ui->HitTest(screen(l.x, l.y)), button);
    EXPECT_EQ(ui->ButtonAt(screen(l.x, l.y)), buttonComponent);
    // Just inside and just outside the button's right edge.
    EXPECT_EQ(ui->ButtonAt(screen(b.x + 99, b.y + 1)), buttonComponent);
    EXPECT_EQ(ui->HitTest(screen(b.x + 101, b.y + 1)), panel);
    EXPECT_EQ(ui->ButtonAt(screen(b.x + 101, b.y + 1)), nullptr);
    // Outside the panel nothing is hit, and the input hears the same.
    EXPECT_FALSE(ui->IsOverUI(screen(p.x - 200, p.y - 310)));
    EXPECT_TRUE(ui->IsOverUI(screen(p.x - 1, p.y - 1)));
    EXPECT_FALSE(ui->IsOverUI(screen(p.x + 1, p.y - 1)));
  }
}

TEST_F(LayoutTest, InputAsksTheUiWhetherThePointerIsOverIt) {
  Build(0);
  Frames(1);
  pointer.Move(1080 - 30, 1920 - 30);
  Frames(1);
  EXPECT_TRUE(input.IsPointerOverUI());
  pointer.Move(540, 960);
  Frames(1);
  EXPECT_FALSE(input.IsPointerOverUI());
}

TEST_F(LayoutTest, OnlyActiveRaycastTargetsOfActiveCanvasesAreHit) {
  Build(0);
  Frames(1);
  const Vec2 onButton{1080 - 420 + 20, 1920 - 320 + 20};
  const Vec2 onPanel{1080 - 30, 1920 - 30};

  button->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(ui->ButtonAt(onButton), buttonComponent) << "the Button itself is a target";
  buttonComponent->SetEnabled(false);
  EXPECT_EQ(ui->HitTest(onButton), panel)
      << "a disabled button without a target image lets the panel through";

  button->SetActive(false);
  EXPECT_EQ(ui->HitTest(onButton), panel);
  panel->GetComponent<Image>()->SetEnabled(false);
  EXPECT_FALSE(ui->IsOverUI(onPanel));
  panel->GetComponent<Image>()->SetEnabled(true);
  canvas->SetActive(false);
  EXPECT_FALSE(ui->IsOverUI(onPanel));
}

TEST_F(LayoutTest, TextBlocksOnlyAsARaycastTarget) {
  GameObject* c = MakeCanvas("Canvas");
  GameObject* t = MakeRect("Caption", c, {300, 100});
  Text* text = t->AddComponent<Text>();
  Frames(1);
  EXPECT_FALSE(ui->IsOverUI({540, 960}));
  text->raycastTarget = true;
  EXPECT_EQ(ui->HitTest({540, 960}), t);
}

TEST_F(LayoutTest, ParentScaleAndRotationCarryToHitAreas) {
  GameObject* c = MakeCanvas("Canvas");
  GameObject* popup = MakeRect("Popup", c, {600, 600});
  GameObject* bar = MakeRect("Bar", popup, {200, 20});
  bar->AddComponent<Image>();
  Frames(1);
  EXPECT_EQ(ui->HitTest({540 + 90, 960}), bar);

  // Shrunk to a fifth about the popup's centre, the bar spans only ±20 px.
  popup->GetTransform().SetLocalScale({0.2f, 0.2f, 1});
  EXPECT_EQ(ui->HitTest({540 + 90, 960}), nullptr);
  EXPECT_EQ(ui->HitTest({540 + 19, 960}), bar);

  // Turned a quarter, the bar stands upright.
  popup->GetTransform().SetLocalScale({1, 1, 1});
  bar->GetTransform().SetLocalEulerAngles({0, 0, 90});
  EXPECT_EQ(ui->HitTest({540 + 90, 960}), nullptr);
  EXPECT_EQ(ui->HitTest({540, 960 + 90}), bar);
}

TEST_F(LayoutTest, StretchedRectsFollowTheCanvasSize) {
  GameObject* c = MakeCanvas("Canvas");
  GameObject* dim = MakeRect("Dim", c, {0, 0});
  auto* rt = dim->GetComponent<RectTransform>();
  rt->stretchWidth = rt->stretchHeight = true;
  GameObject* bar = MakeRect("TopBar", c, {-40, 120}, {0.5f, 1}, {0.5f, 1});
  bar->GetComponent<RectTransform>()->stretchWidth = true;

  SetScreen(1080, 2400);
  EXPECT_EQ(rt->RectSize(), (Vec2{1080, 2400}));
  EXPECT_EQ(dim->GetTransform().Position(), (Vec3{540, 1200, 0}));
  EXPECT_EQ(bar->GetComponent<RectTransform>()->RectSize(), (Vec2{1040, 120}));
  EXPECT_EQ(bar->GetTransform().Position(), (Vec3{540, 2400, 0}));
}

TEST_F(LayoutTest, HigherSortOrderCanvasIsHitFirst) {
  GameObject* low = MakeCanvas("Low", 0, 0);
  GameObject* high = MakeCanvas("High", 0, 5);
  GameObject* under = MakeRect("Under", high, {200, 200});
  under->AddComponent<Image>();
  GameObject* over = MakeRect("Over", low, {200, 200});
  over->AddComponent<Image>();
  Frames(1);
  EXPECT_EQ(ui->HitTest({540, 960}), under);
  high->GetComponent<Canvas>()->sortOrder = -1;
  EXPECT_EQ(ui->HitTest({540, 960}), over);
}

}  // namespace
}  // namespace engine::test
