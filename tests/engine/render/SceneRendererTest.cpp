/*
 * Checks how a scene of game objects turns into a frame description, without drawing it. The
 * fixture builds objects in a bare engine, calls Gather, then reads the camera, meshes, labels and
 * sky from one RenderFrame that later gathers refill. Expectations are numeric: projected points,
 * matrix entries, outline widths and counts from Stats. The last test needs no engine, since it
 * passes a hand-made UI draw list to the static AppendUi and inspects the resulting variants.
 */
#include "engine/render/SceneRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/Outline.h"
#include "engine/render/components/RenderSettings.h"
#include "engine/render/components/TextMesh.h"
#include "game/assets/GameMeshes.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// A portrait viewport with an aspect of 540 / 960 = 0.5625. The height is half of the 1920 that
// outline widths are measured against, so widths come out halved.
constexpr int kWidth = 540, kHeight = 960;

// A bare engine with objects made in code; no GL is needed to gather.
class SceneRendererTest : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so the scene objects go while the
  // engine, meshes and log capture still exist.
  ~SceneRendererTest() override { engine.scenes.UnloadAll(); }

  // Without a parent the object becomes a root. Creation order matters to callers, because the
  // tests below expect cameras, meshes and labels to be picked up in that order.
  GameObject* Make(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
    GameObject* go =
        engine.scenes.Active().CreateGameObject(name, parent ? &parent->GetTransform() : nullptr);
    go->GetTransform().SetPosition(position);
    return go;
  }
  MeshRenderer* MakeMesh(const std::string& name, Vec3 position, const std::string& mesh,
                         GameObject* parent = nullptr) {
    auto* r = Make(name, position, parent)->AddComponent<MeshRenderer>();
    r->SetMesh(mesh);
    return r;
  }
  // A main camera at the origin looking along +z, level.
  Camera* MakeCamera(Vec3 position = {}, Vec3 euler = {}) {
    GameObject* go = Make("Camera", position);
    go->GetTransform().SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  // Returns the fixture's own frame, not a copy, so a reference kept from one call shows the
  // result of the next one.
  RenderFrame& Gather() {
    scene.Gather(kWidth, kHeight, frame);
    return frame;
  }

  // The game's props, to draw something like the game's scenes.
  static void SetUpTestSuite() { game::DefineGameMeshes(); }

  // Declaration order matters: scene is built from engine and meshes, so both must come before it,
  // and they outlive it on destruction.
  Engine engine;
  MeshLibrary meshes;
  SceneRenderer scene{engine, meshes};
  RenderFrame frame;
  testing_support::LogCapture errors;
};

TEST_F(SceneRendererTest, CameraShowsPlusXOnTheRightAndLooksAlongItsForward) {
  MakeCamera({0, 5, -10}, {30, 0, 0});
  const RenderCamera& c = Gather().camera;
  EXPECT_TRUE(scene.Stats().hasCamera);

  // Straight along the camera's forward lands in the middle of the picture.
  const Vec3 forward = Quat::FromEuler({30, 0, 0}).Rotate({0, 0, 1});
  Vec2 centre, right, up, behind;
  // A distance of 10 along the view direction must project to (270, 480), the middle of the 540 by
  // 960 picture, whatever the pitch.
  ASSERT_TRUE(SceneRenderer::WorldToScreen(c, Vec3{0, 5, -10} + forward * 10, centre));
  EXPECT_NEAR(centre.x, kWidth / 2.f, 0.5f);
  EXPECT_NEAR(centre.y, kHeight / 2.f, 0.5f);
  // The game's +x is to the right, +y up.
  ASSERT_TRUE(
      SceneRenderer::WorldToScreen(c, Vec3{0, 5, -10} + forward * 10 + Vec3{1, 0, 0}, right));
  EXPECT_GT(right.x, centre.x + 10);
  ASSERT_TRUE(SceneRenderer::WorldToScreen(c, Vec3{0, 5, -10} + forward * 10 + Vec3{0, 1, 0}, up));
  // Screen y grows upwards here, so a point higher in the world has the larger y.
  EXPECT_GT(up.y, centre.y + 10);
  // For a point behind the camera only the false result counts; the output value is not examined.
  EXPECT_FALSE(SceneRenderer::WorldToScreen(c, Vec3{0, 5, -10} - forward * 3, behind));
  // The aspect comes from the viewport.
  EXPECT_NEAR(c.projection.m[5] / c.projection.m[0], static_cast<float>(kWidth) / kHeight, 1e-4f);
}

TEST_F(SceneRendererTest, MainCameraWinsOverAnEarlierOneAndAnyCameraBeatsNone) {
  Gather();
  EXPECT_FALSE(scene.Stats().hasCamera);  // a default view still gives a usable frame
  // Created before the main camera on purpose, so that hierarchy order alone would choose it and
  // only the main flag can rule it out.
  Camera* side = MakeCamera({50, 0, 0});
  side->main = false;
  MakeCamera({0, 2, 0});
  EXPECT_FLOAT_EQ(Gather().camera.position.x, 0.f);
  side->main = true;  // now both are main: the first in the hierarchy draws
  EXPECT_FLOAT_EQ(Gather().camera.position.x, 50.f);
}

// Of five renderers only the cube may be drawn: the others have an inactive parent, a disabled
// component, an unknown mesh name or a colour with zero alpha.
TEST_F(SceneRendererTest, DrawsOnlyLiveActiveRenderersWithTheirMeshShape) {
  MakeCamera();
  MeshRenderer* shaped = MakeMesh("Shaped", {1, 0, 5}, "cube");
  shaped->SetOffset({0, 1, 0});
  shaped->SetMeshScale({2, 2, 2});
  shaped->SetColor({1, 0, 0, 1});
  GameObject* hiddenParent = Make("Hidden", {});
  MakeMesh("UnderHidden", {0, 0, 5}, "cone", hiddenParent);
  hiddenParent->SetActive(false);
  MakeMesh("Switched", {0, 0, 5}, "cone")->SetEnabled(false);
  MakeMesh("Unknown", {0, 0, 5}, "no-such-mesh");
  MakeMesh("Clear", {0, 0, 5}, "cone")->SetColor({1, 1, 1, 0});

  RenderFrame& f = Gather();
  ASSERT_EQ(f.meshes.size(), 1u);
  const MeshDraw& d = f.meshes[0];
  EXPECT_EQ(d.mesh, meshes.Find("cube"));
  EXPECT_EQ(d.color, (Color{1, 0, 0, 1}));
  // The mesh offset is added in the object's space, then the mesh is scaled.
  EXPECT_FLOAT_EQ(d.model.m[12], 1.f);
  // The translation sits in elements 12 to 14: position (1, 0, 5) plus offset (0, 1, 0) gives (1,
  // 1, 5). Had the scale of 2 reached the offset, this would be 2.
  EXPECT_FLOAT_EQ(d.model.m[13], 1.f);
  EXPECT_FLOAT_EQ(d.model.m[14], 5.f);
  EXPECT_FLOAT_EQ(d.model.m[0], 2.f);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no-such-mesh"), std::string::npos);

  // A second frame neither repeats the error nor keeps a stale mesh after a change.
  shaped->SetMesh("sphere");
  // Reactivating the parent brings back the cone under it, which makes two draws after the refill;
  // f refers to the same frame and needs no new assignment.
  hiddenParent->SetActive(true);
  Gather();
  ASSERT_EQ(f.meshes.size(), 2u);
  EXPECT_EQ(f.meshes[0].mesh, meshes.Find("sphere"));
  EXPECT_EQ(f.meshes[1].mesh, meshes.Find("cone"));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SceneRendererTest, AnOutlineDrawsAroundTheRenderersItWasAppliedTo) {
  MakeCamera();
  GameObject* cone = Make("Cone", {0, 0, 5});
  cone->AddComponent<MeshRenderer>()->SetMesh("cone");
  auto* outline = cone->AddComponent<Outline>();
  outline->mode = Outline::Mode::OutlineVisible;
  outline->color = {1, 0.92f, 0.016f, 1};
  outline->width = 5;
  MeshRenderer* later = MakeMesh("Cream", {0, 1, 5}, "cream", cone);
  MakeMesh("Elsewhere", {2, 0, 5}, "cube");

  // Gathers afresh on each call and copies the styles out, so a list taken earlier survives later
  // gathers.
  auto outlined = [&] {
    std::vector<OutlineStyle> styles;
    for (const MeshDraw& d : Gather().meshes)
      if (d.outline.enabled) styles.push_back(d.outline);
    return styles;
  };
  // Attached: the renderers present then, not the one added since.
  std::vector<OutlineStyle> styles = outlined();
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_TRUE(styles[0].visibleOnly);
  EXPECT_EQ(styles[0].color, outline->color);
  // The width scales with viewport height: 5 * 960 / 1920 = 2.5 pixels.
  EXPECT_FLOAT_EQ(styles[0].widthPx, 5.f * kHeight / 1920.f);
  EXPECT_EQ(later->outline.Get(), nullptr);

  // Applying again picks up the child added later, giving two outlined renderers, while the
  // unrelated cube stays without one.
  outline->ApplyToRenderers();
  EXPECT_EQ(outlined().size(), 2u);
  EXPECT_EQ(outline->Renderers().size(), 2u);
  outline->SetEnabled(false);
  EXPECT_TRUE(outlined().empty());
  // Enabled again first, so that the empty result below comes from the removal and not from the
  // disabled component.
  outline->SetEnabled(true);
  outline->RemoveFromRenderers();
  EXPECT_TRUE(outlined().empty());
  EXPECT_TRUE(outline->Renderers().empty());
}

TEST_F(SceneRendererTest, LabelsOutOfViewAreLeftOutAndTheRestKeepTheirText) {
  MakeCamera();
  auto label = [&](const std::string& text, Vec3 at) {
    auto* t = Make(text, at)->AddComponent<TextMesh>();
    t->text = text;
    t->characterSize = 0.5f;
    return t;
  };
  label("ahead", {0, 0, 10});
  label("behind", {0, 0, -10});
  label("far-side", {60, 0, 10});
  label("edge", {3.4f, 0, 10});  // centre just outside, text reaching in
  label("tiny", {0, 0, 400});    // a pixel high: unreadable
  label("off", {0, 0, 10})->SetEnabled(false);
  TextMesh* flat = label("flat", {0, 1, 10});
  flat->billboard = false;
  // Scale and character size must stay separate: the matrix carries the 2 and height remains 0.5,
  // otherwise the text would be enlarged twice.
  flat->GetTransform().SetLocalScale({2, 2, 2});

  RenderFrame& f = Gather();
  std::vector<std::string> kept;
  for (const LabelDraw& l : f.labels) kept.push_back(l.text);
  EXPECT_EQ(kept, (std::vector<std::string>{"ahead", "edge", "flat"}));
  // The three are "behind", "far-side" and "tiny". The disabled label is skipped without being
  // counted as culled.
  EXPECT_EQ(scene.Stats().culledLabels, 3);
  EXPECT_TRUE(f.labels[0].faceCamera);
  EXPECT_FALSE(f.labels[0].depthTest);  // a marker stays readable in front of its object
  const LabelDraw& flatDraw = f.labels[2];
  EXPECT_FALSE(flatDraw.faceCamera);
  EXPECT_TRUE(flatDraw.depthTest);
  EXPECT_FLOAT_EQ(flatDraw.model.m[0], 2.f);  // the object's scale rides in the model
  EXPECT_FLOAT_EQ(flatDraw.height, 0.5f);
}

TEST_F(SceneRendererTest, SkyComesFromTheActiveRenderSettingsMaterial) {
  // Local to this test, so it dies before the fixture's engine does; hence the explicit unload and
  // withdrawal at the end.
  ContentLibrary content({SUNDAE_SOURCE_DIR "/content"});
  engine.Provide<ContentLibrary>(content);
  const Material* pink = content.FindMaterial("skybox_materials/pink_1");
  ASSERT_TRUE(pink && pink->isSky);

  auto* settings = Make("Settings", {})->AddComponent<RenderSettings>();
  settings->skybox = "skybox_materials/pink_1";
  settings->SetEnabled(false);
  settings->SetEnabled(true);  // publishes itself as the active settings
  EXPECT_EQ(Gather().sky.top, pink->skyTop);
  EXPECT_EQ(frame.sky.bottom, pink->skyBottom);

  // A missing material falls back to the default sky, with the error logged once.
  settings->skybox = "skybox_materials/missing";
  // Gathered twice with the same missing name, so that an error repeated per frame would show up
  // in the count.
  Gather();
  Gather();
  EXPECT_EQ(frame.sky.top, SkyGradient{}.top);
  EXPECT_EQ(errors.size(), 1u);
  // Objects are unloaded while the library is still provided, and it is withdrawn before the local
  // goes out of scope.
  engine.scenes.UnloadAll();
  engine.Withdraw<ContentLibrary>(content);
}

TEST(SceneRendererUiTest, DrawListBecomesRendererItems) {
  UiDrawList list;
  auto rect = [&](FillMethod method, float fill, const std::string& sprite) {
    UiDrawItem item;
    item.x = 10;
    item.y = 20;
    item.width = 200;
    item.height = 80;
    item.color = {0.5f, 0.5f, 0.5f, 1};
    item.fillMethod = method;
    item.fillAmount = fill;
    item.sprite = sprite;
    list.items.push_back(item);
  };
  // Horizontal fill keeps the full rectangle and passes 0.25 on, whereas vertical fill shortens
  // the rectangle itself and passes 1.
  rect(FillMethod::Horizontal, 0.25f, "");
  rect(FillMethod::Vertical, 0.5f, "rounded");
  rect(FillMethod::Horizontal, 1.f, "circle");
  UiDrawItem text;
  text.kind = UiDrawItem::Kind::Text;
  text.text = "Lv.3";
  text.x = 1;
  text.y = 2;
  text.width = 300;
  text.height = 60;
  text.fontSize = 36;
  text.color = {1, 1, 1, 1};
  text.alignment = TextAlignment::LowerRight;
  list.items.push_back(text);
  // The list holds a copy of the first text, so the same item can be changed and pushed again as a
  // dark, upper-left variant.
  text.color = {0.1f, 0.1f, 0.1f, 1};
  text.alignment = TextAlignment::UpperLeft;
  list.items.push_back(text);

  std::vector<UiDraw> out;
  SceneRenderer::AppendUi(list, out);
  ASSERT_EQ(out.size(), 5u);
  // std::get throws if the variant holds the other type, so these reads also check that items keep
  // their kind and order.
  const auto& across = std::get<UiRectDraw>(out[0]);
  EXPECT_EQ(across.rect, (PixelRect{10, 20, 200, 80}));
  EXPECT_FLOAT_EQ(across.fill, 0.25f);
  EXPECT_FLOAT_EQ(across.cornerRadiusPx, 0.f);
  const auto& up = std::get<UiRectDraw>(out[1]);
  // Half of the 80 height leaves 40 while y stays 20, so y marks the bottom edge.
  EXPECT_EQ(up.rect, (PixelRect{10, 20, 200, 40}));  // cut from the top, kept at the bottom
  EXPECT_FLOAT_EQ(up.fill, 1.f);
  EXPECT_FLOAT_EQ(up.cornerRadiusPx, 20.f);
  // The circle's radius is half its height, 80 / 2 = 40.
  EXPECT_FLOAT_EQ(std::get<UiRectDraw>(out[2]).cornerRadiusPx, 40.f);

  const auto& light = std::get<UiTextDraw>(out[3]);
  EXPECT_EQ(light.text, "Lv.3");
  EXPECT_EQ(light.rect, (PixelRect{1, 2, 300, 60}));
  EXPECT_FLOAT_EQ(light.fontPx, 36.f);
  // One combined alignment is split in two: LowerRight becomes Right and Bottom.
  EXPECT_EQ(light.align, TextAlign::Right);
  EXPECT_EQ(light.vAlign, TextVAlign::Bottom);
  EXPECT_GT(light.shadowColor.a, 0.f);  // light text gets a shadow
  const auto& dark = std::get<UiTextDraw>(out[4]);
  EXPECT_EQ(dark.align, TextAlign::Left);
  EXPECT_EQ(dark.vAlign, TextVAlign::Top);
  EXPECT_EQ(dark.shadowColor.a, 0.f);
}

}  // namespace
}  // namespace engine
