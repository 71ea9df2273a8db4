// Collider layers: pairs the matrix leaves out are never tested, kept or
// reported; a layer change works like an enable switch; the matrix file's
// errors name the file and the place.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/CollisionScene.h"
#include "engine/physics/LayerMatrix.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::LayerMatrix;

constexpr int kStack = 1, kCone = 2, kCream = 3, kMachine = 4, kTopping = 6;

class LayersTest : public PhysicsTest {
 protected:
  void SetUp() override {
    LayerMatrix m;
    for (int a = 0; a < LayerMatrix::kLayers; ++a)
      for (int b = 0; b < LayerMatrix::kLayers; ++b) m.SetPair(a, b, false);
    m.SetPair(kStack, kCone, true);
    m.SetPair(kCone, kMachine, true);
    m.SetPair(kTopping, kMachine, true);
    ASSERT_TRUE(world.SetLayers(m));
  }
  BoxCollider& Layered(GameObject& go, int layer, bool trigger = false) {
    go.SetActive(false);
    BoxCollider& box = Box(go, {1, 1, 1}, trigger);
    box.layer = layer;
    go.SetActive(true);
    return box;
  }
};

// A stack body carrying a cone and a cream into a machine: only the cone's
// pair is reported, and the cream's is not even a candidate.
TEST_F(LayersTest, PairsTheMatrixLeavesOutAreNeverTestedKeptOrReported) {
  GameObject& stack = Make("Stack", {0, 0, 0});
  Body(stack);
  Listen(stack);
  Layered(Make("Cone", {0, 0, 0}, &stack), kCone);
  Layered(Make("Cream", {0, 1, 0}, &stack), kCream);
  GameObject& machine = Make("Machine", {0, 0, 5});
  Layered(machine, kMachine, true);
  Listen(machine);
  GameObject& wall = Make("Wall", {0, 1, 5});
  Layered(wall, 5, true);  // a layer that pairs with nothing
  Listen(wall);
  Steps(1);
  EXPECT_TRUE(Take().empty());

  stack.GetTransform().SetPosition({0, 0, 5});
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Stack trigger Machine", "Machine trigger Cone"}));
  EXPECT_EQ(world.GetStats().touchingPairs, 1u);
  EXPECT_EQ(world.GetStats().candidatePairs, 1u) << "the cream's pairs are dropped before any test";
  EXPECT_EQ(world.Collisions().FreshTouchingPairs().size(), 1u) << "a fresh read honours the matrix";
}

// Moving a touching collider to a layer that does not pair ends its touch
// with no callback; moving it back gives a fresh enter at the next step.
TEST_F(LayersTest, ALayerChangeWorksLikeAnEnableSwitch) {
  GameObject& stack = Make("Stack", {0, 0, 0});
  Body(stack);
  GameObject& cone = Make("Cone", {0, 0, 0}, &stack);
  BoxCollider& box = Layered(cone, kCone);
  GameObject& machine = Make("Machine", {0, 0, 0});
  Layered(machine, kMachine, true);
  Listen(machine);
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Machine trigger Cone"}));

  box.SetLayer(kCream);
  EXPECT_EQ(box.layer, kCream);
  Steps(2);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(world.GetStats().touchingPairs, 0u);

  box.SetLayer(kCone);
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Machine trigger Cone"}));
  Steps(1);
  EXPECT_TRUE(Take().empty()) << "one enter per touch";
}

// A wobbling cone is carried with its decorations, whose members are tested
// layer by layer: a layer that does not pair is passed over, with or without
// a later layer that does.
TEST_F(LayersTest, ACarriedSubtreePassesOverLayersThatDoNotPair) {
  for (bool topping : {true, false}) {
    SCOPED_TRACE(topping ? "a topping above the creams" : "creams only");
    GameObject& stack = Make("Stack", {0, 0, 0});
    Body(stack);
    GameObject& cone = Make("Cone", {0, 0, 0}, &stack);
    Layered(cone, kCone);
    for (int i = 0; i < 3; ++i) Layered(Make("Cream", {0, 0.1f * static_cast<float>(i), 0}, &cone), kCream);
    if (topping) Layered(Make("Topping", {0, 0.4f, 0}, &cone), kTopping);
    GameObject& machine = Make("Machine", {0, 0, 5});
    Layered(machine, kMachine, true);
    Listen(machine);
    for (int i = 1; i <= 3; ++i) {
      cone.GetTransform().SetLocalScale({1, 1 + 0.01f * static_cast<float>(i), 1});  // carried from the second on
      Steps(1);
    }
    EXPECT_TRUE(Take().empty());
    stack.GetTransform().SetPosition({0, 0, 5});
    cone.GetTransform().SetLocalScale({1, 1, 1});
    Steps(1);
    EXPECT_EQ(Take(), topping ? (std::vector<std::string>{"Machine trigger Cone", "Machine trigger Topping"})
                              : (std::vector<std::string>{"Machine trigger Cone"}));
    engine.Destroy(&stack);
    engine.Destroy(&machine);
    Steps(1);
  }
}

// A body whose first collider of a new layer arrives while its bounds already
// overlap a collider of the layer it now pairs with still finds that pair.
TEST_F(LayersTest, ABodyGainingALayerFindsPairsItAlreadyOverlaps) {
  GameObject& stack = Make("Stack", {0, 0, 0});
  Body(stack);
  Layered(stack, kStack);
  GameObject& machine = Make("Machine", {0, 0, 0});
  Layered(machine, kMachine, true);
  Listen(machine);
  Steps(2);
  EXPECT_TRUE(Take().empty());
  Layered(Make("Cone", {0, 0, 0}, &stack), kCone);
  Steps(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Machine trigger Cone"}));
}

TEST_F(LayersTest, OverlapSphereSeesEveryLayerUnlessMasked) {
  GameObject& stack = Make("Stack", {0, 0, 0});
  Body(stack);
  Layered(Make("Cone", {0, 0, 0}, &stack), kCone);
  Layered(Make("Cream", {0, 0.5f, 0}, &stack), kCream);
  Layered(Make("Machine", {0, 0, 1}), kMachine, true);
  std::vector<std::string> all, cones;
  for (Collider* c : world.OverlapSphere({0, 0, 0}, 7)) all.push_back(c->GetGameObject().name);
  for (Collider* c : world.OverlapSphere({0, 0, 0}, 7, LayerMatrix::Bit(kCone)))
    cones.push_back(c->GetGameObject().name);
  EXPECT_EQ(all, (std::vector<std::string>{"Cone", "Cream", "Machine"}));
  EXPECT_EQ(cones, (std::vector<std::string>{"Cone"}));
}

// Creams pair only with lids here, and none is there at first: the creams
// wait unregistered, yet their body, the collider count and the first step a
// lid arrives on come out as if they had been registered all along. Lids
// after the first and creams after a lid join at once; a cream gone while
// waiting is simply dropped.
TEST_F(LayersTest, CollidersWaitingForAPartnerLayerMeetItsFirstCollider) {
  constexpr int kLid = 7;
  LayerMatrix m = world.Layers();
  m.SetPair(kCream, kLid, true);
  ASSERT_TRUE(world.SetLayers(m));
  for (bool wobble : {false, true}) {
    SCOPED_TRACE(wobble ? "the cone wobbles" : "the cone stands still");
    GameObject& stack = Make("Stack", {0, 0, 0});
    Rigidbody& body = Body(stack);
    GameObject& cone = Make("Cone", {0, 0, 0}, &stack);
    Layered(cone, kCone);
    std::vector<BoxCollider*> creams;
    for (int i = 0; i < 4; ++i)
      creams.push_back(&Layered(Make("Cream" + std::to_string(i), {0, 0.2f * static_cast<float>(i), 0}, &cone), kCream));
    EXPECT_EQ(creams[2]->AttachedRigidbody(), &body);
    EXPECT_EQ(world.GetStats().colliders, 5u);
    engine.Destroy(&creams[0]->GetGameObject());
    for (int i = 1; i <= 3; ++i) {
      if (wobble) cone.GetTransform().SetLocalScale({1, 1 + 0.01f * static_cast<float>(i), 1});
      Steps(1);
    }
    EXPECT_EQ(world.GetStats().colliders, 4u);
    EXPECT_TRUE(world.Collisions().FreshTouchingPairs().empty());

    GameObject& lid = Make("Lid", {0, 0.5f, 0});
    Layered(lid, kLid, true);
    Listen(lid);
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Lid trigger Cream1", "Lid trigger Cream2", "Lid trigger Cream3"}));
    Layered(Make("Cream4", {0, 0.6f, 0}, &cone), kCream);
    GameObject& lid2 = Make("Lid2", {0, -0.7f, 0});
    Layered(lid2, kLid, true);
    Listen(lid2);
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Lid2 trigger Cream1", "Lid trigger Cream4"}));
    EXPECT_EQ(world.Collisions().FreshTouchingPairs().size(), 5u);
    engine.Destroy(&stack);
    engine.Destroy(&lid);
    engine.Destroy(&lid2);
    Steps(1);
    EXPECT_EQ(world.GetStats().colliders, 0u);
  }
}

TEST_F(LayersTest, TheMatrixIsSetOnlyBeforeCollidersJoin) {
  Layered(Make("Box", {0, 0, 0}), kCone);
  EXPECT_FALSE(world.SetLayers(LayerMatrix{}));
  EXPECT_FALSE(world.Layers().Pairs(kCone, kCream)) << "the first matrix stays";
}

TEST(LayerMatrixTest, ReadsNamesAndPairsBothWays) {
  std::vector<std::string> errors;
  const LayerMatrix m = LayerMatrix::FromJson(
      nlohmann::json::parse(R"({"layers": ["Default", "Cone", "Cream", "Machine"],
                                "pairs": [["Default", "*"], ["Machine", "Cone"]]})"),
      "physics.json", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(m.Find("Cream"), 2);
  EXPECT_EQ(m.Find("Nothing"), -1);
  EXPECT_TRUE(m.Pairs(1, 3));
  EXPECT_TRUE(m.Pairs(3, 1));
  EXPECT_TRUE(m.Pairs(2, 0));
  EXPECT_TRUE(m.Pairs(31, 0));
  EXPECT_FALSE(m.Pairs(1, 2));
  EXPECT_FALSE(m.Pairs(2, 2));
}

TEST(LayerMatrixTest, BadFilesNameTheFileAndThePlace) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([1, 2])", "physics.json: expected an object with \"layers\" and \"pairs\""},
      {R"({"pairs": []})", "physics.json: \"layers\" must be an array of at most 32 names"},
      {R"({"layers": ["A", "A"], "pairs": []})",
       "physics.json: layers/1: expected a new, non-empty name"},
      {R"({"layers": ["A"]})", "physics.json: \"pairs\" must be an array of [layer, layer]"},
      {R"({"layers": ["A"], "pairs": [["A", "B"]]})", "physics.json: pairs/0: unknown layer 'B'"},
      {R"({"layers": ["A"], "pairs": [["A"]]})",
       "physics.json: pairs/0: expected [\"layer\", \"layer\"]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    LayerMatrix::FromJson(nlohmann::json::parse(c.json), "physics.json", errors);
    EXPECT_EQ(errors, (std::vector<std::string>{c.error})) << c.json;
  }
}

}  // namespace
}  // namespace physicstest
