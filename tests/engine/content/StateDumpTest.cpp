#include "engine/content/StateDump.h"

#include <gtest/gtest.h>

#include "tests/engine/content/ContentFixture.h"

namespace engine::test {
namespace {

using nlohmann::json;

class StateDumpTest : public ContentFixture {};

TEST_F(StateDumpTest, FieldValuesBecomeJson) {
  Scene& scene = engine.scenes.Active();
  GameObject* a = scene.CreateGameObject("A");
  GameObject* b = scene.CreateGameObject("B", &a->GetTransform());
  Mover* mover = b->AddComponent<Mover>();
  MethodBinding binding{Ref<GameObject>(b), "Mover.Add", {"2"}};

  const std::vector<std::pair<FieldValue, json>> cases = {
      {7, 7},
      {0.1f, 0.1},  // the float's own digits, not 0.10000000149011612
      {true, true},
      {std::string("hi"), "hi"},
      {Vec3(1.5f, -2, 0.3f), json::array({1.5, -2, 0.3})},
      {Color(0.2f, 0.4f, 0.6f, 1), json::array({0.2, 0.4, 0.6, 1})},
      {static_cast<Object*>(b), "/A/B"},
      {static_cast<Object*>(mover), "/A/B"},
      {static_cast<Object*>(nullptr), nullptr},
      {TemplateRef{"Cone"}, "Cone"},
      {TemplateRef{}, nullptr},
      {ObjectList{a, nullptr}, json::array({"/A", nullptr})},
      {std::vector<TemplateRef>{{"Cone"}, {"Level1"}}, json::array({"Cone", "Level1"})},
      {std::vector<MethodBinding>{binding},
       json::array({{{"ref", "/A/B"}, {"method", "Mover.Add"}, {"args", {"2"}}}})},
  };
  for (auto& [value, expected] : cases) EXPECT_EQ(FieldToJson(value), expected) << expected.dump();
}

TEST_F(StateDumpTest, ComponentsDumpEveryRegisteredFieldAndReferencesReadNullOnceGone) {
  Write("scenes/1.json", R"({"children": [
    {"name": "Holder", "components": [{"type": "Probe", "count": 2, "ratio": 0.25, "label": "x",
      "target": {"ref": "Gone"}, "mover": {"ref": "Holder"}, "spawns": [{"template": "T"}],
      "clips": {"idle": [1, 2]}},
      {"type": "Mover", "speed": 3}]},
    {"name": "Gone"}]})");
  Write("templates/T.json", "{}");
  ASSERT_TRUE(Library().BuildScene(1, engine.scenes.Active()));
  engine.lifecycle.FinishBuild(std::vector<GameObject*>(engine.scenes.Active().Roots()));
  engine.Destroy(Find("/Gone"));
  engine.lifecycle.FlushDestroyed();

  EXPECT_EQ(DumpFields(*Get<Probe>("/Holder")), json::parse(R"({
    "count": 2, "ratio": 0.25, "flag": false, "label": "x", "offset": [0, 0, 0], "tint": [0, 0, 0, 0],
    "target": null, "mover": "/Holder", "shape": null, "spawn": null,
    "targets": [], "movers": [], "spawns": ["T"], "onClick": [], "clips": {"idle": [1, 2]}})"));
  EXPECT_EQ(DumpFields(*Get<Mover>("/Holder")), json::parse(R"({"speed": 3, "total": 0})"));
}

TEST_F(StateDumpTest, ObjectsDumpWithWorldPositionAndChildren) {
  Scene& scene = engine.scenes.Active();
  GameObject* parent = scene.CreateGameObject("Track");
  parent->GetTransform().SetLocalPosition({0, 0, 10});
  GameObject* cone = scene.CreateGameObject("Cone", &parent->GetTransform());
  cone->GetTransform().SetLocalPosition({1, 2, 0.5f});
  cone->SetTag("Player");
  cone->SetActive(false);
  scene.CreateGameObject("Tip", &cone->GetTransform());
  scene.CreateGameObject("Base", &cone->GetTransform());

  EXPECT_EQ(DumpObject(*cone),
            json::parse(R"({"name": "Cone", "path": "/Track/Cone", "tag": "Player",
    "active": false, "position": [1, 2, 10.5], "children": ["Tip", "Base"]})"));
}

}  // namespace
}  // namespace engine::test
