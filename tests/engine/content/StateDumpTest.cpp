/*
 * Builds small scenes and compares what the dump functions return with literal JSON, moving from
 * single values through whole components and objects to reads by type and field name. The first
 * tests make their own objects or load them from scene JSON, while the later ones share one posed
 * object that a derived fixture sets up before each test. Parents are placed away from the origin
 * so that a local position can't pass for a world one.
 */
#include "engine/content/StateDump.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/Animator.h"
#include "tests/engine/content/ContentFixture.h"

namespace engine::test {
namespace {

using nlohmann::json;

class StateDumpTest : public ContentFixture {};

TEST_F(StateDumpTest, FieldValuesBecomeJson) {
  Scene& scene = engine.scenes.Active();
  GameObject* a = scene.CreateGameObject("A");
  // B sits under A so that the expected "/A/B" tells a full path from a bare name.
  GameObject* b = scene.CreateGameObject("B", &a->GetTransform());
  Mover* mover = b->AddComponent<Mover>();
  MethodBinding binding{Ref<GameObject>(b), "Mover.Add", {"2"}};

  // A component dumps as the path of the object that carries it, so b and mover both give "/A/B".
  // A null inside a list keeps its slot: {a, nullptr} becomes ["/A", null], and later indexes
  // don't shift.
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
  // JSON equality compares integers and floats by value, so an expected -2 matches a dumped -2.0.
  for (auto& [value, expected] : cases) EXPECT_EQ(FieldToJson(value), expected) << expected.dump();
}

TEST_F(StateDumpTest, ComponentsDumpEveryRegisteredFieldAndReferencesReadNullOnceGone) {
  // Holder comes before Gone, and its Probe before its Mover, so both references point at things
  // listed later. Fields left out, such as flag and offset, keep the defaults of the class.
  Write("scenes/1.json", R"({"children": [
    {"name": "Holder", "components": [{"type": "Probe", "count": 2, "ratio": 0.25, "label": "x",
      "target": {"ref": "Gone"}, "mover": {"ref": "Holder"}, "spawns": [{"template": "T"}],
      "clips": {"idle": [1, 2]}},
      {"type": "Mover", "speed": 3}]},
    {"name": "Gone"}]})");
  Write("templates/T.json", "{}");
  ASSERT_TRUE(Library().BuildScene(1, engine.scenes.Active()));
  engine.lifecycle.FinishBuild(std::vector<GameObject*>(engine.scenes.Active().Roots()));
  // The dump is read after both Destroy and the flush, so target is checked once the destruction
  // has been carried through.
  engine.Destroy(Find("/Gone"));
  engine.lifecycle.FlushDestroyed();

  // The whole object is compared, so a field added to Probe::Reflect must be added here too. Unset
  // references show as null and empty lists as [], not as missing keys.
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
  // The parent has no rotation or scale, so world z is 10 + 0.5 = 10.5. These values are exact in
  // binary, which lets the test use plain equality.
  cone->GetTransform().SetLocalPosition({1, 2, 0.5f});
  cone->SetTag("Player");
  cone->SetActive(false);
  scene.CreateGameObject("Tip", &cone->GetTransform());
  scene.CreateGameObject("Base", &cone->GetTransform());

  EXPECT_EQ(DumpObject(*cone),
            json::parse(R"({"name": "Cone", "path": "/Track/Cone", "tag": "Player",
    "active": false, "position": [1, 2, 10.5], "children": ["Tip", "Base"]})"));
}

// The driver's `dump object` and `until` read an object in detail: its local
// pose, and each component with its switch, fields and readouts.
class DetailTest : public StateDumpTest {
 protected:
  void SetUp() override {
    StateDumpTest::SetUp();
    // RegisterTestTypes covers just Mover, Box and Probe, so Animator is registered here before it
    // is added.
    RegisterType<Animator>();
    Scene& scene = engine.scenes.Active();
    GameObject* track = scene.CreateGameObject("Track");
    track->GetTransform().SetLocalPosition({0, 0, 10});
    hand = scene.CreateGameObject("Hand", &track->GetTransform());
    hand->GetTransform().SetLocalPosition({1, 2, 0.5f});
    // Hand's own rotation and scale don't move its origin, so its world position stays [1, 2,
    // 10.5].
    hand->GetTransform().SetLocalEulerAngles({0, 90, 0});
    hand->GetTransform().SetLocalScale({2, 2, 2});
    mover = hand->AddComponent<Mover>();
    mover->speed = 3;
    // Mover is switched off and Animator left on, so the dump has to show both states.
    mover->SetEnabled(false);
    animator = hand->AddComponent<Animator>();
    animator->SetBool("isAnim", true);
    animator->SetTrigger("wave");
  }
  GameObject* hand = nullptr;
  Mover* mover = nullptr;
  Animator* animator = nullptr;
};

TEST_F(DetailTest, ObjectDumpListsLocalPoseAndEachComponentWithItsSwitchFieldsAndReadouts) {
  json out = DumpObjectInDetail(*hand);
  EXPECT_EQ(out["path"], "/Track/Hand");
  EXPECT_EQ(out["position"], json::parse("[1, 2, 10.5]"));
  EXPECT_EQ(out["localPosition"], json::parse("[1, 2, 0.5]"));
  EXPECT_EQ(out["localScale"], json::parse("[2, 2, 2]"));
  EXPECT_NEAR(out["localRotation"][1].get<double>(), 90, 1e-3);
  // An assert, because the lines below index both entries. They follow the order in which SetUp
  // added the components.
  ASSERT_EQ(out["components"].size(), 2u);
  EXPECT_EQ(out["components"][0], json::parse(R"({"type": "Mover", "enabled": false,
    "fields": {"speed": 3, "total": 0}})"));
  const json& anim = out["components"][1];
  EXPECT_EQ(anim["type"], "Animator");
  EXPECT_EQ(anim["enabled"], true);
  EXPECT_EQ(anim["fields"]["parameters"], json::parse(R"({"isAnim": true})"));
  // A set trigger is listed here and stays out of parameters, which holds isAnim alone.
  EXPECT_EQ(anim["fields"]["triggers"], json::parse(R"(["wave"])"));
  EXPECT_EQ(anim["fields"]["updateMode"], "scaled");
}

TEST_F(DetailTest, FieldsReadAsTheirDumpShowsThem) {
  // Mover's "enabled" is not in its Reflect, and Transform and GameObject are accepted as type
  // names beside the components.
  const std::vector<std::tuple<std::string, std::string, json>> cases = {
      {"Mover", "speed", 3},
      {"Mover", "enabled", false},
      {"Animator", "parameters", json::parse(R"({"isAnim": true})")},
      {"Transform", "localPosition", json::parse("[1, 2, 0.5]")},
      {"Transform", "position", json::parse("[1, 2, 10.5]")},
      {"GameObject", "active", true},
  };
  for (const auto& [type, field, expected] : cases) {
    EXPECT_EQ(CheckFieldName(type, field), "") << type << "." << field;
    std::optional<json> value = ReadField(*hand, type, field);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(value) << type << "." << field;
    EXPECT_EQ(*value, expected) << type << "." << field;
  }
  // A registered type the object does not carry reads as nothing (yet).
  EXPECT_FALSE(ReadField(*engine.scenes.FindByPath("/Track"), "Mover", "speed"));
}

TEST_F(DetailTest, NamesThatCanNeverBeReadAreRefused) {
  // The first pair fails on the type, the rest on the field. "name" is refused even though
  // DumpObject prints it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Nope", "speed"}, {"Mover", "sped"}, {"Transform", "scale"}, {"GameObject", "name"}};
  for (const auto& [type, field] : cases) EXPECT_NE(CheckFieldName(type, field), "") << type << "." << field;
}

}  // namespace
}  // namespace engine::test
