// A mesh renderer's look (mesh, colour, shaping) is shared among renderers
// that look alike; each still reads back exactly what was written to it, a
// change reaches only the renderer it was made on, and content and the dumps
// see the same fields as ever.

#include "engine/render/components/MeshRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prototype.h"

namespace engine {
namespace {

class MeshRendererTest : public ::testing::Test {
 protected:
  MeshRendererTest() { RegisterType<MeshRenderer>(); }
  ~MeshRendererTest() override { engine.scenes.UnloadAll(); }
  MeshRenderer* Make(const char* name) {
    return engine.scenes.Active().CreateGameObject(name)->AddComponent<MeshRenderer>();
  }
  static const FieldInfo& Field(const char* name) {
    const FieldInfo* f = TypeRegistry::Global().Find("MeshRenderer")->FindField(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
  }
  Engine engine;
};

TEST_F(MeshRendererTest, AChangeReachesOnlyItsRendererAndReadsBackExactly) {
  std::vector<MeshRenderer*> alike;
  for (const char* name : {"A", "B", "C"}) {
    alike.push_back(Make(name));
    alike.back()->SetMesh("cream");
    alike.back()->SetColor({1, 0.86f, 0.92f, 1});
  }
  alike[1]->SetColor({0, 0, 1, 1});
  alike[2]->SetOffset({-0.f, 0.5f, 0});
  EXPECT_EQ(alike[0]->GetColor(), (Color{1, 0.86f, 0.92f, 1}));
  EXPECT_EQ(alike[2]->GetColor(), (Color{1, 0.86f, 0.92f, 1}));
  EXPECT_EQ(alike[1]->GetColor(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(alike[0]->Offset(), Vec3{});
  EXPECT_TRUE(std::signbit(alike[2]->Offset().x));  // -0 stays -0
  for (MeshRenderer* r : alike) EXPECT_EQ(r->Mesh(), "cream");
  // A renderer gone leaves the look of those that shared it.
  engine.Destroy(&alike[0]->GetGameObject());
  engine.Frame(0.01f);
  EXPECT_EQ(alike[2]->GetColor(), (Color{1, 0.86f, 0.92f, 1}));
  // Many looks used once and dropped (swept from the table) leave the rest.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) Make("Passing")->SetColor({i / 200.f, 0, 0, 1});
    engine.scenes.UnloadAll();
    alike = {Make("D"), Make("E")};
    alike[0]->SetColor({0, 0, 1, 1});
    alike[1]->SetMesh("cream");
    alike[1]->SetColor({1, 0.86f, 0.92f, 1});
  }
  EXPECT_EQ(alike[0]->GetColor(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(alike[0]->Mesh(), "cube");
  EXPECT_EQ(alike[1]->GetColor(), (Color{1, 0.86f, 0.92f, 1}));
  alike[1]->SetMeshScale({2, 2, 2});
  alike[1]->SetMeshRotation({0, 90, 0});
  EXPECT_EQ(alike[1]->MeshScale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(alike[1]->MeshRotation(), (Vec3{0, 90, 0}));
  EXPECT_EQ(alike[1]->Mesh(), "cream");
  EXPECT_EQ(alike[0]->MeshScale(), (Vec3{1, 1, 1}));
}

TEST_F(MeshRendererTest, TheRegistrySeesTheSameFieldsAsTheAccessors) {
  MeshRenderer* r = Make("R");
  EXPECT_EQ(std::get<std::string>(Field("mesh").get(*r)), "cube");
  EXPECT_EQ(std::get<Color>(Field("color").get(*r)), (Color{1, 1, 1, 1}));
  Field("mesh").set(*r, std::string("cone"));
  Field("color").set(*r, Color{0.5f, 0.25f, 1, 1});
  Field("offset").set(*r, Vec3{0, 1, 0});
  Field("meshScale").set(*r, Vec3{1, 2, 1});
  Field("meshRotation").set(*r, Vec3{0, 0, 45});
  EXPECT_EQ(r->Mesh(), "cone");
  EXPECT_EQ(r->GetColor(), (Color{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(std::get<Vec3>(Field("offset").get(*r)), (Vec3{0, 1, 0}));
  EXPECT_EQ(std::get<Vec3>(Field("meshScale").get(*r)), (Vec3{1, 2, 1}));
  EXPECT_EQ(std::get<Vec3>(Field("meshRotation").get(*r)), (Vec3{0, 0, 45}));
  EXPECT_EQ(Field("mesh").check(std::string("teapot")), "unknown mesh \"teapot\"");
  EXPECT_EQ(Field("mesh").check(std::string("sphere")), "");

  // A copy made from a recorded tree has the original's look, and its own.
  const auto prototype = Prototype::Record(r->GetGameObject());
  ASSERT_NE(prototype, nullptr);
  GameObject* built = prototype->Build(engine.scenes.Active(), nullptr);
  engine.lifecycle.FinishBuild(*built);
  auto* copy = built->GetComponent<MeshRenderer>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Mesh(), "cone");
  EXPECT_EQ(copy->MeshScale(), (Vec3{1, 2, 1}));
  copy->SetColor({1, 0, 0, 1});
  EXPECT_EQ(r->GetColor(), (Color{0.5f, 0.25f, 1, 1}));
}

}  // namespace
}  // namespace engine
