// The game's collider layers: every pair of the contacts table still pairs
// and reacts, and every other pair of a track piece and a stack item gets no
// callback at all. Each piece is built from its template and each item is
// carried into it by a body, as the stack carries it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Animator.h"
#include "tests/support/GameWorld.h"

using engine::GameObject;
using engine::Vec3;
using testing_support::GameWorld;

namespace {

// Counts the contact callbacks its object gets.
class CallbackCount : public engine::Component {
  ENGINE_COMPONENT(CallbackCount)
 public:
  int count = 0;
  void OnTriggerEnter(engine::Collider&) override { ++count; }
  void OnCollisionEnter(engine::Collider&) override { ++count; }
};

enum class Item { Holder, Cone, Cream };

const char* Name(Item item) {
  switch (item) {
    case Item::Holder: return "holder";
    case Item::Cone: return "cone";
    case Item::Cream: return "cream";
  }
  return "";
}

struct PieceCase {
  const char* piece;
  Item item;
  bool reacts;  // the contacts table has a reaction for this pair
};

std::string CaseName(const ::testing::TestParamInfo<PieceCase>& info) {
  return std::string(info.param.piece) + "_" + Name(info.param.item);
}

class LayersTest : public ::testing::Test {
 protected:
  void SetUp() override { world.Boot({}, false); }

  engine::Engine& E() { return world.Engine(); }
  int Layer(const char* name) { return E().Get<engine::PhysicsWorld>().Layers().Find(name); }

  // A kinematic body at the origin carrying one item, as the holder carries the stack.
  GameObject& Carry(Item item) {
    GameObject* carrier = E().scenes.Active().CreateGameObject("Carrier");
    auto* body = carrier->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    if (item == Item::Holder) {
      auto* box = carrier->AddComponent<engine::BoxCollider>();
      box->size = {0.8f, 1, 0.8f};
      box->center = {0, 0.5f, 0};
      box->SetLayer(Layer("Holder"));
      return *carrier;
    }
    return *E().Instantiate({item == Item::Cone ? "ConeLoose" : "CreamHat"}, &carrier->GetTransform());
  }

  GameWorld world;
};

class PieceLayersTest : public LayersTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(PieceLayersTest, TableReactionsHappenAndOtherPairsGetNoCallback) {
  const PieceCase& c = GetParam();
  ASSERT_GE(Layer("Holder"), 0) << "physics.json names the holder's layer";
  GameObject* piece = E().Instantiate({c.piece}, Vec3{0, 0, 10}, engine::Quat{});
  ASSERT_NE(piece, nullptr);
  auto* pieceCount = piece->AddComponent<CallbackCount>();
  GameObject& item = Carry(c.item);
  auto* itemCount = item.AddComponent<CallbackCount>();
  GameObject& carrier = c.item == Item::Holder ? item : item.GetTransform().Parent()->GetGameObject();
  world.Frames(2);
  ASSERT_EQ(pieceCount->count, 0) << "the item starts away from the piece";

  // Into the middle of the piece's trigger.
  auto* trigger = piece->GetComponent<engine::BoxCollider>();
  ASSERT_NE(trigger, nullptr);
  carrier.GetTransform().SetPosition({0, trigger->center.y - 0.25f, 10});
  const int childrenBefore = item.GetTransform().ChildCount();
  world.Frames(3);

  if (!c.reacts) {
    EXPECT_EQ(pieceCount->count, 0);
    EXPECT_EQ(itemCount->count, 0);
    return;
  }
  // Knocking a cone off ends its contacts, so the piece's later components
  // (the counter) may not hear of it: the reaction itself is checked.
  const std::string piece_(c.piece);
  if (piece_ == "Obstacle") {
    EXPECT_FALSE(item.ActiveSelf()) << "the cone is knocked off";
  } else if (piece_ == "PathCut") {
    auto* body = item.GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr) << "the cone falls";
    EXPECT_FALSE(body->isKinematic);
  } else {
    EXPECT_EQ(pieceCount->count, 1);
    EXPECT_EQ(item.GetTransform().ChildCount(), childrenBefore + 1) << "one decoration";
  }
}

std::vector<PieceCase> AllCases() {
  const char* stationsForCream[] = {"CherryMachine", "StrawberryMachine", "SprinklesMachine",
                                    "StrawGate",     "BiscuitGate",       "LidMachine"};
  std::vector<PieceCase> cases;
  for (const char* piece : {"CreamMachine", "Obstacle", "PathCut"}) {
    cases.push_back({piece, Item::Cone, true});
    cases.push_back({piece, Item::Cream, false});
    cases.push_back({piece, Item::Holder, false});
  }
  for (const char* piece : stationsForCream) {
    cases.push_back({piece, Item::Cream, true});
    cases.push_back({piece, Item::Cone, false});
    cases.push_back({piece, Item::Holder, false});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pieces, PieceLayersTest, ::testing::ValuesIn(AllCases()), CaseName);

// The pairs outside the track pieces: the holder and a stacked cone pick up a
// loose cone (a cream on the stack does not meet it), and the score hand
// lights the block it enters.
TEST_F(LayersTest, PickupsAndTheScoreHandStillPair) {
  const engine::LayerMatrix& layers = E().Get<engine::PhysicsWorld>().Layers();
  const int holder = Layer("Holder"), cone = Layer("Cone"), cream = Layer("Cream");
  EXPECT_TRUE(layers.Pairs(holder, cone));
  EXPECT_TRUE(layers.Pairs(cone, cone));
  EXPECT_FALSE(layers.Pairs(cream, cone));

  for (Item item : {Item::Holder, Item::Cone, Item::Cream}) {
    GameObject& carried = Carry(item);
    auto* count = carried.AddComponent<CallbackCount>();
    GameObject* loose = E().Instantiate({"ConeLoose"}, Vec3{0, 0, 20}, engine::Quat{});
    world.Frames(1);
    GameObject& carrier =
        item == Item::Holder ? carried : carried.GetTransform().Parent()->GetGameObject();
    carrier.GetTransform().SetPosition({0, 0, 20});
    world.Frames(2);
    EXPECT_EQ(count->count, item == Item::Cream ? 0 : 1) << Name(item);
    E().Destroy(&carrier);
    E().Destroy(loose);
    world.Frames(1);
  }

  GameObject* stage = E().Instantiate({"ScoreStage"}, Vec3{0, 0, 40}, engine::Quat{});
  ASSERT_NE(stage, nullptr);
  world.Frames(1);
  GameObject* hand = E().scenes.FindByPath("/ScoreStage/Hand");
  GameObject* block = E().scenes.FindByPath("/ScoreStage/Block_0");
  ASSERT_TRUE(hand && block);
  auto* lit = block->GetComponent<engine::Animator>();
  ASSERT_FALSE(lit->Enabled());
  // The hand's box sits at its offset from the hand: put the box on the block.
  auto* handBox = hand->GetComponent<engine::BoxCollider>();
  ASSERT_NE(handBox, nullptr);
  hand->GetTransform().SetPosition(block->GetTransform().Position() - handBox->center);
  world.Frames(2);
  EXPECT_TRUE(lit->Enabled()) << "the hand lights the block it enters";
}

}  // namespace
