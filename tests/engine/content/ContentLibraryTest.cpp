/*
 * Writes small JSON content files to a temporary folder, builds scenes, templates and materials
 * from them, and compares the resulting objects, error lines and component callbacks with what the
 * files say. A test writes its files, calls Library() to plug a fresh library into the engine,
 * then builds through BuildScene, Instantiate or a scene load. BuildScene alone leaves objects
 * inert until FinishBuild, while Instantiate returns a live tree. Refused content runs through a
 * table of cases that share one check: an error line is logged and the scene stays as it was.
 */
#include "engine/content/ContentLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/StateDump.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "tests/engine/content/ContentFixture.h"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Compares with a tolerance of 1e-4, for positions, angles and scales read back from a Transform.
// Plain component fields are compared exactly instead, since they must hold the value as written.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Declared ahead because the fixture's method takes a reference to a vector of these. A reference
// in a declaration gets by with an incomplete type; the full definition must stand before the
// method's body and before the first table of cases.
struct ErrorCase;

class ContentLibraryTest : public ContentFixture {
 protected:
  // The base SetUp comes first: it registers the test components and empties the callback log. The
  // engine components added here are those the JSON in this file names by "type"; a type that is
  // not registered is refused as an unknown component type.
  void SetUp() override {
    ContentFixture::SetUp();
    RegisterType<MeshRenderer>();
    RegisterType<RenderSettings>();
    RegisterType<Camera>();
    RegisterType<Canvas>();
    RegisterType<BoxCollider>();
    RegisterType<SphereCollider>();
  }
  /// Builds scene 1 from each case's files alone: exactly the expected error
  /// line, and the scene as it was.
  void ExpectEachRefused(const std::vector<ErrorCase>& cases);
};

// Goes through the kinds of value a component field can take and then through going live. The
// outer "Game" node does not become an object: its three children are the roots of the scene, so
// paths start with "/Holder", not "/Game/Holder".
TEST_F(ContentLibraryTest, SceneBuildsWithFieldsSetAndReferencesResolved) {
  // The scene names Cone and Level3 as template values. Both files must exist even though nothing
  // is spawned, because a template value that names no file is an error of the build.
  Write("templates/Cone.json", R"({"name": "Cone"})");
  // A level is found by its bare name just like a template, so "Level3" below needs no folder.
  Write("levels/Level3.json", R"({"children": []})");
  // Holder refers to objects written after it, by relative and by "/" paths.
  Write("scenes/1.json", R"({"name": "Game", "children": [
    {"name": "Holder", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "Probe", "count": 3, "ratio": 0.5, "flag": true, "label": "hi",
                     "offset": [1, 2, 3], "tint": [0.1, 0.2, 0.3],
                     "target": {"ref": "Canvas/HelpText"},
                     "mover": {"ref": "/Managers"},
                     "shape": {"ref": "Canvas"},
                     "spawn": {"template": "Cone"},
                     "targets": [{"ref": "/Canvas"}, null, {"ref": "Canvas/HelpText"}],
                     "movers": [{"ref": "Managers", "component": "Mover"}],
                     "spawns": [{"template": "Cone"}, {"template": "Level3"}],
                     "onClick": [{"ref": "/Managers", "method": "Mover.Add", "args": [4]}],
                     "clips": {"idle": [1, 2]}}],
     "children": [{"name": "Hidden", "active": false}]},
    {"name": "Canvas", "components": [{"type": "Box", "size": [2, 3, 4], "enabled": false}],
     "children": [{"name": "HelpText"}]},
    {"name": "Managers", "components": [{"type": "Mover", "speed": 2.5}]}]})");
  ContentLibrary& content = Library();
  Scene& scene = engine.scenes.Active();

  ASSERT_TRUE(content.BuildScene(1, scene));
  EXPECT_THAT(errors, IsEmpty());
  ASSERT_EQ(scene.Roots().size(), 3u);
  EXPECT_THAT(Calls(), IsEmpty()) << "callbacks must wait for the end of the build";
  // BuildScene has returned, yet the roots are still marked as under construction. Going live is a
  // separate step, which this test takes itself with FinishBuild near its end.
  for (GameObject* root : scene.Roots()) EXPECT_TRUE(root->constructing);

  auto* probe = Get<Probe>("/Holder");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->count, 3);
  EXPECT_EQ(probe->ratio, 0.5f);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->label, "hi");
  EXPECT_EQ(probe->offset, Vec3(1, 2, 3));
  // The file gives three channels; the alpha left out becomes 1.
  EXPECT_EQ(probe->tint, Color(0.1f, 0.2f, 0.3f, 1.f));
  EXPECT_EQ(probe->target.Get(), Find("/Canvas/HelpText"));
  // The JSON names an object, but the field holds a component: the field's type picks the Mover on
  // /Managers. The "movers" entry below names the component explicitly and gets the same one.
  EXPECT_EQ(probe->mover.Get(), Get<Mover>("/Managers"));
  EXPECT_EQ(probe->shape.Get(), Get<Box>("/Canvas"));
  EXPECT_EQ(probe->spawn.name, "Cone");
  ASSERT_EQ(probe->targets.size(), 3u);
  EXPECT_EQ(probe->targets[0].Get(), Find("/Canvas"));
  // A null inside a list keeps its place, so the list still has three entries and the reference
  // after it stays at index 2.
  EXPECT_EQ(probe->targets[1].Get(), nullptr);
  EXPECT_EQ(probe->targets[2].Get(), Find("/Canvas/HelpText"));
  ASSERT_EQ(probe->movers.size(), 1u);
  EXPECT_EQ(probe->movers[0].Get(), Get<Mover>("/Managers"));
  EXPECT_EQ(probe->spawns, (std::vector<TemplateRef>{{"Cone"}, {"Level3"}}));
  // This field keeps its JSON as text instead of reading it into members. The text is written out
  // anew in compact form, so the spaces of the source file are gone.
  EXPECT_EQ(probe->clips.text, R"({"idle":[1,2]})");
  EXPECT_EQ(Get<Mover>("/Managers")->speed, 2.5f);
  EXPECT_EQ(Get<Box>("/Canvas")->size, Vec3(2, 3, 4));
  EXPECT_FALSE(Get<Box>("/Canvas")->Enabled());

  GameObject* holder = Find("/Holder");
  EXPECT_EQ(holder->Tag(), "Player");
  ExpectNear(holder->GetTransform().LocalPosition(), {1, 2, 3});
  ExpectNear(holder->GetTransform().LocalEulerAngles(), {0, 90, 0});
  ExpectNear(holder->GetTransform().LocalScale(), {2, 2, 2});
  EXPECT_FALSE(Find("/Holder/Hidden")->ActiveSelf());

  // The bound method runs on the referenced component.
  ASSERT_EQ(probe->onClick.size(), 1u);
  // The binding carries the argument 4 from the file, so one call takes the total from 0 to 4.
  EXPECT_TRUE(InvokeBinding(probe->onClick[0]));
  EXPECT_EQ(Get<Mover>("/Managers")->total, 4);

  // Going live: every Awake of the build before any OnEnable.
  engine.lifecycle.FinishBuild(std::vector<GameObject*>(scene.Roots()));
  // Four callbacks are logged and the first OnEnable stands at index 2, behind two Awake lines.
  // Had each component been awakened and enabled in turn, the first OnEnable would stand at index
  // 1.
  ASSERT_EQ(Calls().size(), 4u);
  auto firstEnable = std::find_if(Calls().begin(), Calls().end(),
                                  [](const std::string& c) { return c.starts_with("OnEnable"); });
  EXPECT_EQ(firstEnable - Calls().begin(), 2);
  EXPECT_TRUE(
      std::all_of(Calls().begin(), firstEnable, [](auto& c) { return c.starts_with("Awake"); }));
}

// Checks what a node may add to or change in the template it names: name, tag, active flag,
// transform, component fields, further components and further children. What the node does not
// mention keeps the value from the template.
TEST_F(ContentLibraryTest, TemplatesNestWithOverridesAndFileRelativeReferences) {
  // Each Cone's references stay inside that Cone; references written beside a
  // template start at the root of the file they are written in.
  Write("templates/Cone.json", R"({"name": "Cone",
    "components": [{"type": "Mover", "speed": 1},
                   {"type": "Probe", "label": "cone", "target": {"ref": "Tip"}, "mover": {"ref": "."}}],
    "children": [{"name": "Tip", "position": [0, 1, 0]}]})");
  // A template whose root is itself a template.
  Write("templates/BigCone.json", R"({"template": "Cone", "scale": [3, 3, 3],
    "components": [{"type": "Probe", "count": 7, "target": {"ref": "Tip"}}]})");
  // The path "Bottom" beside the template Top is written in this file, so it is looked up from
  // Stack's root and gives /Stack/Bottom. The path "Tip" inside Cone.json is looked up from the
  // Cone being built, so it gives a different object for Bottom and for Top.
  Write("templates/Stack.json", R"({"name": "Stack",
    "components": [{"type": "Probe", "targets": [{"ref": "Top/Tip"}, {"ref": "Bottom"}]}],
    "children": [
      {"template": "Cone", "name": "Bottom"},
      {"template": "Cone", "name": "Top", "tag": "Finish", "active": false,
       "position": [0, 5, 0], "scale": [1, 2, 1],
       "components": [{"type": "Mover", "speed": 5}, {"type": "Probe", "target": {"ref": "Bottom"}},
                      {"type": "Box"}],
       "children": [{"name": "Flag"}]},
      {"template": "BigCone"}]})");
  Library();

  GameObject* stack = engine.Instantiate(TemplateRef{"Stack"});
  ASSERT_NE(stack, nullptr);
  EXPECT_THAT(errors, IsEmpty());
  EXPECT_FALSE(Calls().empty()) << "Instantiate makes the tree live";

  auto* bottom = Get<Probe>("/Stack/Bottom");
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->label, "cone");
  EXPECT_EQ(bottom->target.Get(), Find("/Stack/Bottom/Tip"));
  // The reference "." means the root of the file it is written in, here the Cone itself, which was
  // renamed Bottom by the node that uses it.
  EXPECT_EQ(bottom->mover.Get(), Get<Mover>("/Stack/Bottom"));
  EXPECT_EQ(Get<Mover>("/Stack/Bottom")->speed, 1.f);

  // Found by path although it is inactive, so the path lookup does not skip switched-off objects.
  GameObject* top = Find("/Stack/Top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Tag(), "Finish");
  EXPECT_FALSE(top->ActiveSelf());
  ExpectNear(top->GetTransform().LocalPosition(), {0, 5, 0});
  ExpectNear(top->GetTransform().LocalScale(), {1, 2, 1});
  EXPECT_EQ(top->GetComponent<Mover>()->speed, 5.f);
  EXPECT_EQ(top->GetComponent<Probe>()->label, "cone")
      << "an override keeps the fields it does not name";
  EXPECT_EQ(top->GetComponent<Probe>()->target.Get(), Find("/Stack/Bottom"));
  EXPECT_NE(top->GetComponent<Box>(), nullptr) << "a type the template lacks is added";
  // Mover and Probe come from Cone and are overridden in place; only Box is new. An override that
  // added a second component of the same type would make this five.
  EXPECT_EQ(top->Components().size(), 3u);
  // Children written beside a template join those the template brings: Tip comes from Cone.json
  // and Flag from Stack.json.
  EXPECT_NE(Find("/Stack/Top/Tip"), nullptr);
  EXPECT_NE(Find("/Stack/Top/Flag"), nullptr);

  // Two layers of template meet in this object. The label comes from Cone.json, the count and the
  // scale from BigCone.json. BigCone.json has no "name", and the object is named after BigCone,
  // not after the Cone beneath it.
  auto* big = Get<Probe>("/Stack/BigCone");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->count, 7);
  EXPECT_EQ(big->label, "cone");
  // The reference is written in BigCone.json, but the Tip it reaches was made by the Cone below,
  // so children that come from an inner template can be referred to from the outer file.
  EXPECT_EQ(big->target.Get(), Find("/Stack/BigCone/Tip"));
  ExpectNear(Find("/Stack/BigCone")->GetTransform().LocalScale(), {3, 3, 3});

  auto* own = stack->GetComponent<Probe>();
  ASSERT_EQ(own->targets.size(), 2u);
  // A path may lead into a nested template: Tip is not written in Stack.json but comes with the
  // Cone that makes Top.
  EXPECT_EQ(own->targets[0].Get(), Find("/Stack/Top/Tip"));
  EXPECT_EQ(own->targets[1].Get(), Find("/Stack/Bottom"));
}

// A template built again is copied from its first build: each copy is what a
// build gives, object by object and field by field, whatever became of the
// copies before it; a template with references is built afresh each time, so
// each copy's references stay inside it.
TEST_F(ContentLibraryTest, ATemplateBuiltAgainIsACopyOfItsFirstBuild) {
  // Holds the state a copy could easily lose: a tag, a rotation, a disabled component, an inactive
  // child and a nested template with an override. It contains no references, which is what lets it
  // be copied instead of built afresh.
  Write("templates/Hat.json", R"({"name": "Hat", "tag": "cream", "rotation": [0, 90, 0],
    "components": [{"type": "Mover", "speed": 3, "enabled": false},
                   {"type": "MeshRenderer", "meshScale": [1, 2, 1], "color": [1, 0.5, 0.25, 1]}],
    "children": [{"name": "Brim", "active": false, "position": [0, 1, 2], "scale": [2, 1, 2],
                  "components": [{"type": "Box", "size": [1, 2, 3]}]},
                 {"template": "Tip", "name": "Top", "components": [{"type": "Mover", "total": 4}]}]})");
  Write("templates/Tip.json", R"({"components": [{"type": "Mover", "speed": 1}], "children": [{"name": "Point"}]})");
  // The counterpart with a reference. A plain copy of the first build would leave the second
  // tree's target pointing at the first tree's child.
  Write("templates/Linked.json", R"({"components": [{"type": "Probe", "target": {"ref": "Child"}}],
    "children": [{"name": "Child"}]})");
  Library();

  // Flattens a tree into a JSON array with the detailed dump of each object, so that two trees can
  // be compared with one equality. The walk keeps its own stack and visits children last to first;
  // trees of the same shape therefore give their objects in the same order.
  auto tree = [&](GameObject* root) {
    nlohmann::json out = nlohmann::json::array();
    std::vector<GameObject*> todo{root};
    while (!todo.empty()) {
      GameObject* go = todo.back();
      todo.pop_back();
      nlohmann::json detail = DumpObjectInDetail(*go);
      // The path depends on where the tree hangs. Left in, the copy under Shelf could never equal
      // the first build at the root of the scene.
      detail.erase("path");
      out.push_back(detail);
      for (Transform* c : go->GetTransform().Children()) todo.push_back(&c->GetGameObject());
    }
    return out;
  };
  Transform& shelf = engine.scenes.Active().CreateGameObject("Shelf")->GetTransform();
  // The log must start empty here, as what the first build adds to it becomes the yardstick for
  // the copies.
  Calls().clear();
  GameObject* first = engine.Instantiate(TemplateRef{"Hat"});
  ASSERT_NE(first, nullptr);
  const nlohmann::json built = tree(first);
  const std::vector<std::string> cameAlive = Calls();
  EXPECT_FALSE(cameAlive.empty());
  // Changes the first tree after its dump was taken. If later trees were copied from this live
  // object, they would show a speed of 99 and an active Brim, and the comparisons in the loop
  // would fail.
  first->GetComponent<Mover>()->speed = 99;
  first->GetTransform().GetChild(0)->GetGameObject().SetActive(true);
  // Two copies, one without a parent and one under Shelf, so that copying is checked more than
  // once and in both places.
  for (Transform* parent : {static_cast<Transform*>(nullptr), &shelf}) {
    // Also drops whatever the changes to the first tree or the previous round logged, so that the
    // comparison sees this copy's callbacks alone.
    Calls().clear();
    GameObject* copy = engine.Instantiate(TemplateRef{"Hat"}, parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tree(copy), built);
    EXPECT_EQ(copy->GetTransform().Parent(), parent);
    EXPECT_EQ(Calls(), cameAlive) << "a copy comes to life as a build does";
  }

  GameObject* a = engine.Instantiate(TemplateRef{"Linked"});
  GameObject* b = engine.Instantiate(TemplateRef{"Linked"});
  ASSERT_TRUE(a && b);
  // The target must be the child of the same tree. It is compared by address, since both children
  // have the same name.
  EXPECT_EQ(a->GetComponent<Probe>()->target.Get(), &a->GetTransform().GetChild(0)->GetGameObject());
  EXPECT_EQ(b->GetComponent<Probe>()->target.Get(), &b->GetTransform().GetChild(0)->GetGameObject());
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(ContentLibraryTest, OverlayReplacesFilesOfTheSamePathAndFilesAreParsedOnce) {
  const fs::path overlay = dir / "overlay";
  Write("templates/A.json", R"({"components": [{"type": "Mover", "speed": 1}]})");
  Write("templates/B.json", R"({"components": [{"type": "Mover", "speed": 2}]})");
  Write(overlay, "templates/A.json", R"({"components": [{"type": "Mover", "speed": 9}]})");
  // An overlay can bring files the base folder does not have, not just replacements.
  Write(overlay, "levels/Level1.json", R"({"name": "Level1"})");
  // The order of the roots decides: the overlay comes last, so its A.json wins with speed 9, while
  // B.json, which it lacks, still comes from the base with speed 2.
  ContentLibrary& content = Library({Base(), overlay});

  // Gives -1 when nothing could be built, so that a failure shows up as a wrong speed instead of a
  // null pointer being followed.
  auto speedOf = [&](const char* name) {
    GameObject* go = engine.Instantiate(TemplateRef{name});
    return go ? go->GetComponent<Mover>()->speed : -1.f;
  };
  EXPECT_EQ(speedOf("A"), 9.f);
  EXPECT_EQ(speedOf("B"), 2.f);
  EXPECT_TRUE(content.HasTemplate("Level1"));
  EXPECT_FALSE(content.HasTemplate("Level2"));
  // Taken as a path from the templates folder this would lead to an existing A.json, yet it is not
  // accepted as a template name.
  EXPECT_FALSE(content.HasTemplate("../templates/A"));
  EXPECT_EQ(content.FindFile("templates/A.json"), overlay / "templates/A.json");
  EXPECT_EQ(Find("/A")->name, "A") << "a root without a name takes the template's";

  // The file changes after B was first used. The speed must stay 2; a 7 would mean the library had
  // read the file again.
  Write("templates/B.json", R"({"components": [{"type": "Mover", "speed": 7}]})");
  EXPECT_EQ(speedOf("B"), 2.f);
  EXPECT_THAT(errors, IsEmpty());
}

// One row of a table of refusals: the files that make up the content folder, as pairs of relative
// path and text, and the error line they must cause. With prefixOnly set, only the start of the
// line is compared, for messages whose tail is worded by the JSON parser.
struct ErrorCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  std::string expected;  // "{dir}" stands for the content folder
  bool prefixOnly = false;
};

// Runs the cases one after another in the same scene. The object Existing is the witness: after
// each failed build it must be the sole root and the sole object. It has no components, so it is
// also the object the cases refer to when they need one that lacks a Mover.
void ContentLibraryTest::ExpectEachRefused(const std::vector<ErrorCase>& cases) {
  Scene& scene = engine.scenes.Active();
  GameObject* existing = scene.CreateGameObject("Existing");
  const std::string base = Base().generic_string();
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the case before must not linger, or a template that should be absent could be
    // found. The empty folder is made again because one case writes no files at all.
    fs::remove_all(Base());
    fs::create_directories(Base());
    for (auto& [path, text] : c.files) Write(path, text);
    errors.clear();

    // Library() makes a new library for each case; one kept from the case before would still hold
    // what it had read of scenes/1.json.
    EXPECT_FALSE(Library().BuildScene(1, scene));

    std::string expected = c.expected;
    // The temporary folder has a different name on each run, so the marker of five characters is
    // swapped for it here. The case without a scene file has no marker, because no folder can be
    // named for a file that is nowhere.
    if (size_t at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, base);
    // Exactly one line: a second would mean that one mistake is reported twice or sets off another
    // error. As an ASSERT it leaves the whole method, so errors[0] is never read from an empty
    // list, and the cases after a failing one are not run.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    if (c.prefixOnly)
      EXPECT_TRUE(errors[0].starts_with(expected)) << errors[0];
    else
      EXPECT_EQ(errors[0], expected);
    EXPECT_THAT(scene.Roots(), ElementsAre(existing));
    EXPECT_EQ(scene.Objects().size(), 1u);
    // The root Built that SceneWith puts first carries this tag. The lookup by tag must forget it
    // too, not just the list of roots.
    EXPECT_TRUE(engine.scenes.FindGameObjectsWithTag("Tagged").empty());
  }
  // The log was last emptied in SetUp, so this covers all cases together: discarded objects
  // neither woke up nor logged anything on their way out.
  EXPECT_THAT(Calls(), IsEmpty());
}

// The scene's first root builds fine, so a failure must also take away what was
// built before it.
std::string SceneWith(const std::string& node) {
  // The node is pasted in as text, so it may also be several nodes separated by commas, as the
  // cases that use a template more than once do. Built also serves as a valid target: it has a
  // Mover, so a binding to "/Built" can fail only for its method or its arguments.
  return R"({"children": [{"name": "Built", "tag": "Tagged", "components": [{"type": "Mover"}]}, )" +
         node + "]}";
}

// An error line consists of the file, the object's path, the component and field where there is
// one, and the message. Paths in a scene start with "/", those in a template with the name of its
// root, as in "Bad/Kid".
TEST_F(ContentLibraryTest, EveryErrorNamesFileAndObjectAndLeavesTheSceneAsItWas) {
  // An error is charged to the file that holds the mistake, even when a scene reaches it through a
  // template: the cycle A -> B -> A is reported in B.json, where the node that closes it stands.
  // The position of malformed JSON counts from 1: in the second line, two spaces, the brace, the
  // key and its value take 14 columns, the comma is the 15th, and the brace after it is column 16.
  const std::vector<ErrorCase> cases = {
      {"unknown field",
       {{"scenes/1.json",
         SceneWith(R"({"name": "Holder", "components": [{"type": "Mover", "speeed": 1}]})")}},
       R"({dir}/scenes/1.json: /Holder: unknown field "speeed" for Mover)"},
      {"unknown component type",
       {{"scenes/1.json", SceneWith(R"({"name": "Holder", "components": [{"type": "Rocket"}]})")}},
       R"({dir}/scenes/1.json: /Holder: unknown component type "Rocket")"},
      {"wrong value type",
       {{"scenes/1.json",
         SceneWith(R"({"name": "Holder", "components": [{"type": "Mover", "speed": "fast"}]})")}},
       R"({dir}/scenes/1.json: /Holder: Mover.speed: expected a number, got a string)"},
      {"fraction for an integer",
       {{"scenes/1.json",
         SceneWith(R"({"name": "Holder", "components": [{"type": "Probe", "count": 1.5}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.count: expected an integer, got a number)"},
      {"value the field's check refuses",
       {{"scenes/1.json",
         SceneWith(R"({"name": "Holder", "components": [{"type": "Probe", "count": -1}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.count: must not be negative)"},
      {"short vector",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "children": [{"name": "Kid", "components": [{"type": "Probe", "offset": [1, 2]}]}]})")}},
       R"({dir}/scenes/1.json: /Holder/Kid: Probe.offset: expected [x, y, z], got an array)"},
      {"unknown node key",
       {{"scenes/1.json", SceneWith(R"({"name": "Holder", "colour": [1, 1, 1]})")}},
       R"({dir}/scenes/1.json: /Holder: unknown key "colour")"},
      {"missing template node",
       {{"scenes/1.json", SceneWith(R"({"template": "Ghost"})")}},
       R"({dir}/scenes/1.json: /Ghost: missing template "Ghost")"},
      {"missing template value",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "spawn": {"template": "Ghost"}}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.spawn: missing template "Ghost")"},
      {"bad relative reference",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "target": {"ref": "Holder/Nope"}}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.target: bad reference "Holder/Nope": no object at that path in scenes/1.json)"},
      {"bad absolute reference",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "target": {"ref": "/Nowhere"}}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.target: bad reference "/Nowhere": no such object)"},
      {"referenced object lacks the component",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "mover": {"ref": "/Existing"}}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.mover: bad reference "/Existing": /Existing has no Mover)"},
      {"malformed JSON",
       {{"scenes/1.json", "{\"children\": [\n  {\"name\": \"A\",}\n]}"}},
       R"({dir}/scenes/1.json: /: malformed JSON at line 2, column 16: )",
       true},
      {"missing scene file", {}, "scenes/1.json: /: no such scene file"},
      {"cyclic template",
       {{"templates/A.json", R"({"name": "A", "children": [{"template": "B"}]})"},
        {"templates/B.json", R"({"name": "B", "children": [{"template": "A"}]})"},
        {"scenes/1.json", SceneWith(R"({"template": "A"})")}},
       R"({dir}/templates/B.json: B/A: cyclic template: A -> B -> A)"},
      {"error inside a nested template",
       {{"templates/Bad.json",
         R"({"name": "Bad", "children": [{"name": "Kid", "components": [{"type": "Mover", "speed": true}]}]})"},
        // Used twice, reported once.
        {"scenes/1.json",
         SceneWith(R"({"template": "Bad", "name": "Renamed"}, {"template": "Bad"})")}},
       R"({dir}/templates/Bad.json: Bad/Kid: Mover.speed: expected a number, got a boolean)"},
      {"unknown bound method",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "onClick": [{"ref": "/Built", "method": "Mover.Fly"}]}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.onClick: unknown method "Mover.Fly" (expected a registered Type.Method))"},
      {"wrong argument count",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "onClick": [{"ref": "/Built", "method": "Mover.Add"}]}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.onClick: Mover.Add takes 1 argument(s), got 0)"},
      {"bound object lacks the component",
       {{"scenes/1.json",
         SceneWith(
             R"({"name": "Holder", "components": [{"type": "Probe", "onClick": [{"ref": "/Existing", "method": "Mover.Stop"}]}]})")}},
       R"({dir}/scenes/1.json: /Holder: Probe.onClick: bad reference "/Existing": /Existing has no Mover for Mover.Stop)"},
  };

  ExpectEachRefused(cases);
}

// Hostile content: each rule refuses its case with one line of the usual form
// and builds nothing, and nothing walks deep content on the stack.
TEST_F(ContentLibraryTest, HostileContentIsRefusedRuleByRule) {
  // Puts together the text of objects nested in one another. Each level adds two levels of JSON,
  // the children array and the object in it, so 5000 levels make about 10000, far beyond the 128
  // allowed. Loops append the text, so making it needs no recursion either.
  auto nested = [](int levels) {
    std::string node = R"({"name": "Deep")";
    for (int i = 0; i < levels; ++i) node += R"(, "children": [{"name": "Deep")";
    for (int i = 0; i < levels; ++i) node += "}]";
    return node + "}";
  };
  // Pastes one field into a Probe on /Holder. The numbers used with it fail at different stages:
  // 1e400 does not fit a double and is refused by the parser, 1e39 fits a double but not a float,
  // and 1e23 fits a float but lies outside the field's own range.
  auto holderWith = [](const std::string& field) {
    return SceneWith(R"({"name": "Holder", "components": [{"type": "Probe", )" + field + "}]}");
  };
  // Gives the inside of a children array with that many empty nodes: wide(3) is "{}, {}, {}". The
  // 4097 used below is one more than an object may have, while 4096 is just allowed.
  auto wide = [](int children) {
    std::string list;
    for (int i = 0; i < children; ++i) list += i ? ", {}" : "{}";
    return list;
  };
  // Gives that many uses of the template Row, which makes 4097 objects: its root and 4096
  // children. Fifteen rows make 61455 objects and still fit; the sixteenth would bring them to
  // 65552, more than the 65536 one build may make. No single object breaks the limit on children
  // here.
  auto rows = [](int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(i ? ", " : "") + R"({"template": "Row"})";
    return list;
  };
  // Seven templates of ten objects each nest seventy objects deep.
  std::vector<std::pair<std::string, std::string>> chain;
  // Each file nests ten objects and hands over to the next template at the bottom. That is 21
  // levels of JSON in one file, well under 128, so it takes a depth carried on from template to
  // template to refuse the chain.
  for (int t = 0; t < 7; ++t) {
    // The last template, T6, ends in a plain object, so the chain is finite and cannot be mistaken
    // for a cycle.
    std::string inner =
        t < 6 ? R"({"template": "T)" + std::to_string(t + 1) + R"("})" : R"({"name": "End"})";
    std::string node = inner;
    // Wraps from the inside out: N9 is put around the inner node first and N0 last, so N0 is the
    // root and paths read N0/N1/N2 downwards.
    for (int i = 9; i >= 0; --i) node = R"({"name": "N)" + std::to_string(i) + R"(", "children": [)" + node + "]}";
    chain.emplace_back("templates/T" + std::to_string(t) + ".json", node);
  }
  chain.emplace_back("scenes/1.json", SceneWith(R"({"template": "T0"})"));
  // Many values lie just past a limit, such as layers 32 and -1 for a range of 0 to 31. Names with
  // control characters are quoted in escaped form: a line break in a name appears as a backslash
  // and an n, so the error stays one line and a name cannot start a line of its own in the log.
  const std::vector<ErrorCase> cases = {
      {"JSON nested thousands deep",
       {{"scenes/1.json", SceneWith(nested(5000))}},
       R"({dir}/scenes/1.json: /: nested deeper than 128 levels)"},
      {"JSON value of a field nested thousands deep",
       {{"scenes/1.json", holderWith(R"("clips": )" + std::string(5000, '[') + std::string(5000, ']'))}},
       R"({dir}/scenes/1.json: /: nested deeper than 128 levels)"},
      {"objects nested deeper than the limit through templates",
       chain,
       R"({dir}/templates/T5.json: N0/N1/N2/N3/N4/N5/N6/N7/?: objects nested deeper than 64 levels)"},
      {"number no double holds",
       {{"scenes/1.json", holderWith(R"("ratio": 1e400)")}},
       R"({dir}/scenes/1.json: /: malformed JSON: number overflow)",
       true},
      {"float field beyond the float range",
       {{"scenes/1.json", holderWith(R"("ratio": -1e39)")}},
       R"({dir}/scenes/1.json: /Holder: Probe.ratio: must lie between -1e6 and 1e6)"},
      {"float field within floats but beyond its range",
       {{"scenes/1.json", holderWith(R"("ratio": 1e23)")}},
       R"({dir}/scenes/1.json: /Holder: Probe.ratio: must lie between -1e6 and 1e6)"},
      {"vector field beyond the float range",
       {{"scenes/1.json", holderWith(R"("offset": [0, 4e38, 0])")}},
       R"({dir}/scenes/1.json: /Holder: Probe.offset: must lie between -1e6 and 1e6)"},
      {"colour beyond the float range",
       {{"scenes/1.json", holderWith(R"("tint": [1, 1, 1, 1e39])")}},
       R"({dir}/scenes/1.json: /Holder: Probe.tint: colour channels lie between 0 and 1)"},
      {"colour channel beyond 1",
       {{"scenes/1.json", holderWith(R"("tint": [1e23, 0, 0])")}},
       R"({dir}/scenes/1.json: /Holder: Probe.tint: colour channels lie between 0 and 1)"},
      {"negative colour channel",
       {{"scenes/1.json", holderWith(R"("tint": [0.5, -0.1, 0])")}},
       R"({dir}/scenes/1.json: /Holder: Probe.tint: colour channels lie between 0 and 1)"},
      {"null where an object reference is needed",
       {{"scenes/1.json", holderWith(R"("target": null)")}},
       R"({dir}/scenes/1.json: /Holder: Probe.target: needs a reference (null is allowed only where the component does without one))"},
      {"null where a component reference is needed",
       {{"scenes/1.json", holderWith(R"("mover": null)")}},
       R"({dir}/scenes/1.json: /Holder: Probe.mover: needs a reference (null is allowed only where the component does without one))"},
      {"collider layer above 31",
       {{"scenes/1.json", SceneWith(R"({"name": "Box", "components": [{"type": "BoxCollider", "layer": 32}]})")}},
       R"({dir}/scenes/1.json: /Box: BoxCollider.layer: a layer is a number from 0 to 31, got 32)"},
      {"negative collider layer",
       {{"scenes/1.json", SceneWith(R"({"name": "Ball", "components": [{"type": "SphereCollider", "layer": -1}]})")}},
       R"({dir}/scenes/1.json: /Ball: SphereCollider.layer: a layer is a number from 0 to 31, got -1)"},
      {"control character in a name",
       {{"scenes/1.json", SceneWith(R"({"name": "Fake\nerror: forged"})")}},
       R"({dir}/scenes/1.json: /Fake\nerror: forged: "name" holds a control character)"},
      {"control character in a template node's name",
       {{"templates/Cone.json", R"({"name": "Cone"})"},
        {"scenes/1.json", SceneWith(R"({"template": "Cone", "name": "Cone\u001b[2J"})")}},
       R"({dir}/scenes/1.json: /Cone\x1b[2J: "name" holds a control character)"},
      {"control character in a tag",
       {{"scenes/1.json", SceneWith(R"({"name": "Tagged", "tag": "cone\r"})")}},
       R"({dir}/scenes/1.json: /Tagged: "tag" holds a control character)"},
      {"more children than one object may have",
       {{"scenes/1.json", SceneWith(R"({"name": "Wide", "children": [)" + wide(4097) + "]}")}},
       R"({dir}/scenes/1.json: /Wide: 4097 children, more than the 4096 one object may have)"},
      {"more objects than one build may make",
       {{"templates/Row.json", R"({"name": "Row", "children": [)" + wide(4096) + "]}"},
        {"scenes/1.json", SceneWith(rows(16))}},
       R"({dir}/templates/Row.json: Row/GameObject: more than 65536 objects in one build)"},
      {"bound argument beyond the float range",
       {{"scenes/1.json", holderWith(R"("onClick": [{"ref": "/Built", "method": "Mover.Add", "args": [1e39]}])")}},
       R"({dir}/scenes/1.json: /Holder: Probe.onClick: method arguments must be strings, booleans or numbers within the float range)"},
      {"position beyond float range",
       {{"scenes/1.json", SceneWith(R"({"name": "Far", "position": [0, 0, 1e39]})")}},
       R"({dir}/scenes/1.json: /Far: "position" must lie between -1e6 and 1e6)"},
      {"finite but absurd position",
       {{"scenes/1.json", SceneWith(R"({"name": "Far", "position": [-3e38, 0, 0]})")}},
       R"({dir}/scenes/1.json: /Far: "position" must lie between -1e6 and 1e6)"},
      {"absurd scale beside a template",
       {{"templates/Cone.json", R"({"name": "Cone"})"},
        {"scenes/1.json", SceneWith(R"({"template": "Cone", "scale": [1, 1e5, 1]})")}},
       R"({dir}/scenes/1.json: /Cone: "scale" must lie between -1e4 and 1e4)"},
      {"absurd rotation",
       {{"scenes/1.json", SceneWith(R"({"name": "Spun", "rotation": [0, 1e30, 0]})")}},
       R"({dir}/scenes/1.json: /Spun: "rotation" must lie between -1e6 and 1e6)"},
      {"unknown mesh",
       {{"scenes/1.json", SceneWith(R"({"name": "Pot", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]})")}},
       R"({dir}/scenes/1.json: /Pot: MeshRenderer.mesh: unknown mesh "teapot")"},
      {"unknown material",
       {{"scenes/1.json", SceneWith(R"({"name": "Sky", "components": [{"type": "RenderSettings", "skybox": "sky/none"}]})")}},
       R"({dir}/scenes/1.json: /Sky: RenderSettings.skybox: no such file materials/sky/none.json)"},
  };
  ExpectEachRefused(cases);
}

// A build goes on after an error: an unknown key, a wrong value and a bad reference on the same
// object are all reported at once. The scene is still refused as a whole.
TEST_F(ContentLibraryTest, OneBuildReportsEveryProblemItFinds) {
  Write("scenes/1.json", SceneWith(R"({"name": "Holder", "oops": 1,
    "components": [{"type": "Mover", "speed": "x"}, {"type": "Probe", "target": {"ref": "Nope"}}]})"));
  EXPECT_FALSE(Library().BuildScene(1, engine.scenes.Active()));
  const std::string file = Shown("scenes/1.json");
  // Compared without regard to order, so the test does not depend on whether references are
  // checked after the fields or along with them.
  EXPECT_THAT(errors, UnorderedElementsAreArray({
                          file + ": /Holder: unknown key \"oops\"",
                          file + ": /Holder: Mover.speed: expected a number, got a string",
                          file + ": /Holder: Probe.target: bad reference \"Nope\": no object at "
                                 "that path in scenes/1.json",
                      }));
  // Built, which has no mistake of its own, is gone as well.
  EXPECT_TRUE(engine.scenes.Active().Objects().empty());
}

// Paths with a leading "/" in a template are looked up among the objects that are live at the
// moment it is instantiated, so the scene with Managers has to be loaded first.
TEST_F(ContentLibraryTest, InstantiateResolvesSlashPathsInTheLiveScenesOrBuildsNothing) {
  Write("scenes/0.json", R"({"children": [
    {"name": "Managers", "components": [{"type": "Mover"}]}, {"name": "Canvas"}]})");
  // The argument is the string "3", while Mover.Add counts with numbers; the total of 3 checked
  // below shows that it is converted.
  Write("templates/Button.json", R"({"name": "Button", "components": [{"type": "Probe",
    "mover": {"ref": "/Managers"},
    "onClick": [{"ref": "/Managers", "method": "Mover.Add", "args": ["3"]}]}]})");
  Write("templates/Broken.json", R"({"name": "Broken", "children": [
    {"name": "Kid", "components": [{"type": "Probe", "target": {"ref": "/Missing"}}]}]})");
  Library();
  // LoadScene only asks for the scene; ApplyPendingLoad carries out the change. Before that,
  // /Canvas does not exist and the next line would follow a null pointer.
  engine.scenes.LoadScene(0);
  ASSERT_TRUE(engine.scenes.ApplyPendingLoad());
  Transform& canvas = Find("/Canvas")->GetTransform();

  GameObject* button = engine.Instantiate(TemplateRef{"Button"}, &canvas);
  ASSERT_NE(button, nullptr);
  auto* probe = button->GetComponent<Probe>();
  EXPECT_EQ(probe->mover.Get(), Get<Mover>("/Managers"));
  ASSERT_EQ(probe->onClick.size(), 1u);
  EXPECT_TRUE(InvokeBinding(probe->onClick[0]));
  EXPECT_EQ(Get<Mover>("/Managers")->total, 3);

  // Counted after Button was made, so the comparison below is about Broken alone.
  const size_t objectsBefore = engine.scenes.Active().Objects().size();
  Calls().clear();
  // The mistake sits in a child, yet the whole tree is given up: the caller gets null, not a
  // Broken without its Kid.
  EXPECT_EQ(engine.Instantiate(TemplateRef{"Broken"}, &canvas), nullptr);
  EXPECT_THAT(
      errors,
      ElementsAre(Shown("templates/Broken.json") +
                  ": Broken/Kid: Probe.target: bad reference \"/Missing\": no such object"));
  // The one child is Button. Nothing of Broken stays under the parent it was meant for.
  EXPECT_EQ(canvas.ChildCount(), 1);
  EXPECT_EQ(engine.scenes.Active().Objects().size(), objectsBefore);
  EXPECT_THAT(Calls(), IsEmpty());

  errors.clear();
  // No file was found, so the line names the path where the template would be, without a content
  // folder in front.
  EXPECT_EQ(engine.Instantiate(TemplateRef{"Ghost"}), nullptr);
  EXPECT_THAT(errors, ElementsAre("templates/Ghost.json: Ghost: missing template \"Ghost\""));
}

// While a scene loads, the old one is still there. A reference into it would point at objects
// about to be destroyed, so just the persistent objects and the new scene's own count.
TEST_F(ContentLibraryTest, ALoadingSceneSeesPersistentObjectsButNotTheSceneItReplaces) {
  Write("scenes/0.json", R"({"children": [
    {"name": "Managers", "components": [{"type": "Mover"}]}, {"name": "Home"}]})");
  Write("scenes/1.json", R"({"children": [{"name": "Hud", "components": [{"type": "Probe",
    "mover": {"ref": "/Managers"}}]}]})");
  Write("scenes/2.json", R"({"children": [{"name": "Hud", "components": [{"type": "Probe",
    "target": {"ref": "/Home"}}]}]})");
  Library();
  engine.scenes.LoadScene(0);
  ASSERT_TRUE(engine.scenes.ApplyPendingLoad());
  // Takes Managers out of the scene's lifetime; Home stays behind and goes when scene 0 is
  // replaced.
  engine.scenes.DontDestroyOnLoad(*Find("/Managers"));

  // The failing load comes first on purpose of the check: /Home exists at this moment and must
  // still be refused, and the game must remain able to load another scene afterwards.
  engine.scenes.LoadScene(2);
  EXPECT_FALSE(engine.scenes.ApplyPendingLoad());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], Shown("scenes/2.json") +
                           ": /Hud: Probe.target: bad reference \"/Home\": no such object");
  EXPECT_NE(Find("/Home"), nullptr) << "a failed load keeps the current scene";

  // A failed load does not block the next one. Scene 1 finds Managers, which outlived scene 0, and
  // now Home is gone.
  engine.scenes.LoadScene(1);
  ASSERT_TRUE(engine.scenes.ApplyPendingLoad());
  EXPECT_EQ(Get<Probe>("/Hud")->mover.Get(), Get<Mover>("/Managers"));
  EXPECT_EQ(Find("/Home"), nullptr);
}

// Validate reads all content without building into the game. References with a leading "/" are not
// reported, because their targets may exist only at run time; relative ones such as "Nope" can be
// judged from the file and are.
TEST_F(ContentLibraryTest, ValidateChecksEveryFileOnceWithoutTouchingTheGame) {
  Write("scenes/0.json", R"({"children": [{"name": "Hud", "components": [{"type": "Probe",
    "mover": {"ref": "/OnlyAtRunTime"}, "target": {"ref": "Hud"}, "spawn": {"template": "Level1"}}]},
    {"name": "Camera", "components": [{"type": "Camera"}]}, {"name": "Canvas", "components": [{"type": "Canvas"}]}]})");
  Write("scenes/1.json", "{}");
  Write("scenes/intro.json", R"({"children": []})");
  Write("templates/Good.json",
        R"({"name": "Good", "components": [{"type": "Probe", "mover": {"ref": "/Managers"}}]})");
  Write("templates/BadField.json", R"({"name": "BadField", "components": [{"type": "Mover", "sped": 1}]})");
  // Has no mistake of its own but nests BadField. The fault must be reported once, under
  // BadField.json, so no line for this file is expected.
  Write("templates/Uses.json", R"({"name": "Uses", "children": [{"template": "BadField"}]})");
  Write("templates/BadRef.json",
        R"({"name": "BadRef", "components": [{"type": "Probe", "target": {"ref": "Nope"}}]})");
  Write("templates/Broken.json", "{");
  // Instantiating a template without a name works, as the root takes the template's; validation is
  // stricter and asks for the name.
  Write("templates/Unnamed.json", R"({"children": []})");
  Write("levels/Level1.json", R"({"name": "Level1", "children": [{"template": "Good"}]})");
  // Lies in a subfolder and is valid, so it must cause no line, while bad.json beside the folder
  // must cause one.
  Write("materials/sky/pink.json",
        R"({"sky": {"top": [1, 0, 1], "horizon": [1, 1, 1], "bottom": [0, 0, 1]}})");
  Write("materials/bad.json", R"({"colour": [1, 0, 0]})");
  Library();
  // An object in the running game, to show below that validation neither adds objects to the scene
  // nor removes any.
  engine.scenes.Active().CreateGameObject("Existing");

  std::vector<std::string> found = lib->Validate();

  std::vector<std::string> expected = {
      Shown("scenes/1.json") + ": /: the game scene has no Camera, so there is nothing the game can run",
      Shown("scenes/1.json") + ": /: the game scene has no Canvas, so there is nothing the game can run",
      Shown("templates/Unnamed.json") + ": Unnamed: a template's root needs a \"name\"",
      Shown("scenes/intro.json") + ": /: scene files are named by their number (scenes/0.json)",
      Shown("templates/BadField.json") + ": BadField: unknown field \"sped\" for Mover",
      Shown("templates/BadRef.json") +
          ": BadRef: Probe.target: bad reference \"Nope\": no object at that path in "
          "templates/BadRef.json",
      Shown("templates/Broken.json") +
          ": Broken: malformed JSON at line 1, column 2: syntax error while parsing object key - "
          "unexpected end of input; expected string literal",
      Shown("materials/bad.json") + ": bad: unknown key \"colour\"",
  };
  EXPECT_THAT(found, UnorderedElementsAreArray(expected));
  // The same lines are returned to the caller and written to the log. The matcher compares counts
  // too, so a line logged twice would fail here.
  EXPECT_THAT(errors, UnorderedElementsAreArray(expected)) << "each error is logged once";
  EXPECT_EQ(engine.scenes.Active().Objects().size(), 1u);
  EXPECT_THAT(Calls(), IsEmpty());

  fs::remove(Base() / "scenes/1.json");
  fs::remove(Base() / "templates/Unnamed.json");
  fs::remove(Base() / "scenes/intro.json");
  fs::remove(Base() / "templates/BadField.json");
  // Uses.json has to go along with BadField.json, or it would now name a template that does not
  // exist.
  fs::remove(Base() / "templates/Uses.json");
  fs::remove(Base() / "templates/BadRef.json");
  fs::remove(Base() / "templates/Broken.json");
  fs::remove(Base() / "materials/bad.json");
  // A new library over the files left: scene 0, Good, Level1 and the pink sky. The paths to
  // /OnlyAtRunTime and /Managers are still unresolved in them, and that alone is no error.
  EXPECT_THAT(Library().Validate(), IsEmpty());
}

// Materials are looked up by their path below the materials folder, and the result is kept,
// whether the file was good or bad.
TEST_F(ContentLibraryTest, MaterialsAreFoundByPathAndBadOnesReportOnce) {
  Write(
      "materials/skybox_materials/pink_1.json",
      R"({"name": "Pink", "sky": {"top": [1, 0.5, 0.75], "horizon": [1, 1, 1, 0.5], "bottom": [0, 0, 1]}})");
  Write("materials/cone.json", R"({"color": [0.9, 0.8, 0.7]})");
  Write("materials/broken.json", R"({"color": "red"})");
  ContentLibrary& content = Library();

  const Material* sky = content.FindMaterial("skybox_materials/pink_1");
  ASSERT_NE(sky, nullptr);
  EXPECT_TRUE(sky->isSky);
  EXPECT_EQ(sky->name, "Pink");
  EXPECT_EQ(sky->path, "skybox_materials/pink_1");
  EXPECT_EQ(sky->skyTop, Color(1, 0.5f, 0.75f, 1));
  EXPECT_EQ(sky->skyHorizon, Color(1, 1, 1, 0.5f));
  EXPECT_EQ(sky->skyBottom, Color(0, 0, 1, 1));
  // The ending may be written or left out. The same pointer comes back, so both spellings share
  // one loaded material.
  EXPECT_EQ(content.FindMaterial("skybox_materials/pink_1.json"), sky);

  const Material* cone = content.FindMaterial("cone");
  ASSERT_NE(cone, nullptr);
  EXPECT_FALSE(cone->isSky);
  // Without a "name" in the file, the material is called cone like its file; Pink above shows that
  // a written name wins.
  EXPECT_EQ(cone->name, "cone");
  EXPECT_EQ(cone->color, Color(0.9f, 0.8f, 0.7f, 1));

  EXPECT_EQ(content.FindMaterial("broken"), nullptr);
  // Asked for a second time on purpose of the count below: the answer is null again, but no
  // further line is logged.
  EXPECT_EQ(content.FindMaterial("broken"), nullptr);
  EXPECT_EQ(content.FindMaterial("nope"), nullptr);
  // Three failed lookups give two lines, one for each bad name. For "nope" there is no file, so
  // its line has no content folder in front.
  EXPECT_THAT(errors, ElementsAre(Shown("materials/broken.json") +
                                      ": broken: \"color\" must be [r, g, b] or [r, g, b, a]",
                                  "materials/nope.json: nope: no such material"));
}

// A sky needs all three of its colours, and each one left out gets a line of its own, in the order
// top, horizon, bottom, instead of the check ending at the first.
TEST_F(ContentLibraryTest, SkyWithPartsMissingOrColoursBeyondFloatsIsRefused) {
  Write("materials/empty.json", R"({"sky": {}})");
  // The number fits a double, so the parser accepts it, and the rule for colour channels is what
  // refuses the material.
  Write("materials/huge.json", R"({"color": [1, 1e39, 0]})");
  ContentLibrary& content = Library();
  EXPECT_EQ(content.FindMaterial("empty"), nullptr);
  EXPECT_EQ(content.FindMaterial("huge"), nullptr);
  const std::string empty = Shown("materials/empty.json") + ": empty: \"sky\" needs ";
  EXPECT_THAT(errors, ElementsAre(empty + "\"top\"", empty + "\"horizon\"", empty + "\"bottom\"",
                                  Shown("materials/huge.json") +
                                      ": huge: \"color\": colour channels lie between 0 and 1"));
}

}  // namespace
}  // namespace engine::test
