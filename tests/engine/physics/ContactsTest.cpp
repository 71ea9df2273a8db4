#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/CollisionScene.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/LogCapture.h"

namespace physicstest {
namespace {

using Events = std::vector<std::string>;

TEST_F(PhysicsTest, PairEntersOnceWhileItKeepsOverlappingAndAgainAfterParting) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(holder);
  Listen(holder);
  GameObject& gate = Make("Gate", {0, 0, 0.5f});
  Box(gate, {3, 2, 1}, true);
  Listen(gate);

  Frames(60);
  EXPECT_EQ(Take(), (Events{"Holder trigger Gate", "Gate trigger Holder"}));

  holder.GetTransform().SetPosition({0, 0, 10});
  Frames(5);
  EXPECT_TRUE(Take().empty());
  holder.GetTransform().SetPosition({0, 0, 0});
  Frames(5);
  EXPECT_EQ(Take(), (Events{"Holder trigger Gate", "Gate trigger Holder"}));
}

enum class Toggle { Collider, ColliderObject, BodyObject };

class ToggleTest : public PhysicsTest, public ::testing::WithParamInterface<Toggle> {};

INSTANTIATE_TEST_SUITE_P(Ways, ToggleTest,
                         ::testing::Values(Toggle::Collider, Toggle::ColliderObject,
                                           Toggle::BodyObject),
                         [](const auto& info) {
                           switch (info.param) {
                             case Toggle::Collider:
                               return "Collider";
                             case Toggle::ColliderObject:
                               return "ColliderObject";
                             case Toggle::BodyObject:
                               return "BodyObject";
                           }
                           return "";
                         });

// The collider sits on a child of the body, so switching the body's object
// off takes the collider with it.
TEST_P(ToggleTest, SwitchingOffAndOnGivesAFreshEnter) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  GameObject& cone = Make("Cone", {0, 0, 0}, &holder);
  BoxCollider& box = Box(cone);
  GameObject& gate = Make("Gate", {0, 0, 0});
  Box(gate, {1, 1, 1}, true);
  Listen(gate);
  auto set = [&](bool on) {
    switch (GetParam()) {
      case Toggle::Collider:
        box.SetEnabled(on);
        break;
      case Toggle::ColliderObject:
        cone.SetActive(on);
        break;
      case Toggle::BodyObject:
        holder.SetActive(on);
        break;
    }
  };

  Frames(10);
  EXPECT_EQ(Take(), (Events{"Gate trigger Cone"}));
  set(false);
  Frames(10);
  EXPECT_TRUE(Take().empty());
  set(true);
  Frames(10);
  EXPECT_EQ(Take(), (Events{"Gate trigger Cone"}));
}

TEST_F(PhysicsTest, ColliderPairsWithoutABodyNeverReport) {
  GameObject& a = Make("A", {0, 0, 0});
  Box(a);
  Listen(a);
  GameObject& b = Make("B", {0.5f, 0, 0});
  Box(b, {1, 1, 1}, true);
  Listen(b);
  Frames(20);
  EXPECT_TRUE(Take().empty());

  // The same overlap reports as soon as one side is a body.
  Body(a);
  Frames(5);
  EXPECT_EQ(Take(), (Events{"A trigger B", "B trigger A"}));
}

struct KindCase {
  const char* name;
  bool triggerA, triggerB, bodyB;
  const char* kind;
};

class KindTest : public PhysicsTest, public ::testing::WithParamInterface<KindCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, KindTest,
    ::testing::Values(KindCase{"SolidSolid", false, false, false, "collision"},
                      KindCase{"TriggerSolid", true, false, false, "trigger"},
                      KindCase{"SolidTrigger", false, true, false, "trigger"},
                      KindCase{"TriggerTrigger", true, true, false, "trigger"},
                      KindCase{"TwoSolidBodies", false, false, true, "collision"},
                      KindCase{"TwoBodiesOneTrigger", false, true, true, "trigger"}),
    [](const auto& info) { return info.param.name; });

TEST_P(KindTest, EitherSideATriggerMakesATriggerEnter) {
  const KindCase& c = GetParam();
  GameObject& a = Make("A", {0, 0, 0});
  Body(a, false).useGravity = false;
  Box(a, {1, 1, 1}, c.triggerA);
  Listen(a);
  GameObject& b = Make("B", {0, 0.9f, 0});
  if (c.bodyB) Body(b);
  Box(b, {1, 1, 1}, c.triggerB);
  Listen(b);
  Frames(10);
  const std::string kind = c.kind;
  EXPECT_EQ(Take(), (Events{"A " + kind + " B", "B " + kind + " A"}));
}

TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndTheBodysObject) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(holder);
  Listen(holder);
  GameObject& cone = Make("Cone", {0, 0, 3}, &holder);
  Box(cone);
  Listen(cone);
  // Overlaps the holder's own box: colliders of one body never pair.
  GameObject& inner = Make("Inner", {0, 0, 0.5f}, &holder);
  Box(inner);
  Listen(inner);
  GameObject& gate = Make("Gate", {0, 0, 3});
  Box(gate, {1, 1, 1}, true);
  Listen(gate);

  Frames(10);
  EXPECT_EQ(Take(), (Events{"Cone trigger Gate", "Holder trigger Gate", "Gate trigger Cone"}));
}

TEST_F(PhysicsTest, ConeStackedOnAMovingBodyReportsWhenItReachesATrigger) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(holder, {0.8f, 1, 0.8f});
  holder.AddComponent<Mover>()->velocity = {0, 0, 10};
  ContactProbe& stacker = Listen(holder);
  // Like the stack: a touched cone joins the holder one unit ahead of it.
  stacker.onEnter = [&](GameObject& other) {
    if (other.name != "Cone") return;
    other.GetTransform().SetParent(&holder.GetTransform(), true);
    other.GetTransform().SetLocalPosition({0, 0, 1});
  };
  GameObject& cone = Make("Cone", {0, 0, 3});
  Box(cone, {0.5f, 0.7f, 0.5f});
  Listen(cone);
  GameObject& gate = Make("Gate", {0, 0, 8});
  Box(gate, {3, 2, 1}, true);
  Listen(gate);

  Frames(30);  // 0.5 s: the holder is at z 5, the stacked cone at 6
  EXPECT_EQ(Take(), (Events{"Holder collision Cone", "Cone collision Holder"}));
  Frames(18);  // 0.8 s: the cone (z 9) is in the gate, the holder (z 8) just reaches it
  Events got = Take();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ((Events{got[0], got[1], got[2]}),
            (Events{"Cone trigger Gate", "Holder trigger Gate", "Gate trigger Cone"}));
  Frames(30);
  for (const std::string& e : Take()) EXPECT_TRUE(e.find("Cone") == std::string::npos) << e;
}

TEST_F(PhysicsTest, ColliderLeavingABodyStopsReportingAgainstLoneColliders) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  GameObject& cone = Make("Cone", {0, 0, 0}, &holder);
  Box(cone);
  GameObject& gate = Make("Gate", {0, 0, 0});
  Box(gate, {1, 1, 1}, true);
  Listen(gate);
  Frames(5);
  EXPECT_EQ(Take(), (Events{"Gate trigger Cone"}));

  cone.GetTransform().SetParent(nullptr, true);
  cone.GetTransform().SetPosition({0, 0, 10});
  Frames(5);
  cone.GetTransform().SetPosition({0, 0, 0});
  Frames(5);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, BodyAddedToAChildTakesItsCollidersFromTheOuterBody) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Listen(holder);
  GameObject& cone = Make("Cone", {0, 0, 0}, &holder);
  Box(cone);
  GameObject& gate = Make("Gate", {0, 0, 10});
  Box(gate, {1, 1, 1}, true);
  Frames(2);

  Rigidbody& own = Body(cone, false);
  own.useGravity = false;
  own.velocity = {0, 0, 10};
  Frames(70);  // the cone flies into the gate; the holder stays
  EXPECT_TRUE(Take().empty()) << "the cone's contacts are its own body's now";
  EXPECT_EQ(own.GetGameObject().GetComponent<BoxCollider>()->AttachedRigidbody(), &own);

  engine.Destroy(&own);
  cone.GetTransform().SetLocalPosition({0, 0, 0});
  Frames(2);
  gate.GetTransform().SetPosition({0, 0, 0});
  Frames(2);
  EXPECT_EQ(Take(), (Events{"Holder trigger Gate"}));
}

struct ShapeCase {
  const char* name;
  Vec3 position;      // of the body's collider; the trigger is a unit box at the origin
  Vec3 eulerDegrees;  // of the body's collider
  bool sphere;        // a sphere of radius 0.5, else a unit box
  bool touching;
};

class ShapeCaseTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeCaseTest,
    ::testing::Values(ShapeCase{"BoxFaceToFace", {1, 0, 0}, {}, false, true},
                      ShapeCase{"BoxJustApart", {1.01f, 0, 0}, {}, false, false},
                      ShapeCase{"BoxInside", {0.1f, 0, 0}, {}, false, true},
                      // Turned 45 degrees and off the trigger's edge along the diagonal: its
                      // bounds reach over the trigger's corner, its face stays 0.2 away.
                      ShapeCase{"TurnedBoxBoundsOnly", {1, 0, 1}, {0, 45, 0}, false, false},
                      ShapeCase{"TurnedBoxFaceIn", {0.8f, 0, 0.8f}, {0, 45, 0}, false, true},
                      ShapeCase{"TurnedBoxCornerIn", {1.1f, 0, 0}, {0, 45, 0}, false, true},
                      // Past the trigger's corner: the bounds overlap, the sphere does not.
                      ShapeCase{"SphereOffCorner", {0.9f, 0.9f, 0}, {}, true, false},
                      ShapeCase{"SphereAtFace", {0.95f, 0, 0}, {}, true, true}),
    [](const auto& info) { return info.param.name; });

// Bounds that meet decide nothing on their own unless they are the shapes.
TEST_P(ShapeCaseTest, BodyColliderTouchesTheTriggerOnlyWhereItsShapeDoes) {
  const ShapeCase& c = GetParam();
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  GameObject& part = Make("Part", c.position, &holder);
  part.GetTransform().SetLocalEulerAngles(c.eulerDegrees);
  if (c.sphere) {
    part.AddComponent<engine::SphereCollider>();
  } else {
    Box(part);
  }
  GameObject& gate = Make("Gate", {0, 0, 0});
  Box(gate, {1, 1, 1}, true);
  Listen(gate);
  Frames(3);
  EXPECT_EQ(Take(), c.touching ? Events{"Gate trigger Part"} : Events{});
}

// Wobbles its object's scale every frame, as a punch tween does.
class Wobble : public Component {
  ENGINE_COMPONENT(Wobble)
 public:
  float amount = 0.2f;
  Vec3 base{1, 1, 1};
  void Update() override {
    const float t = static_cast<float>(GetEngine().clock.frameCount);
    const float k = 1 + amount * std::sin(t * 0.9f);
    GetTransform().SetLocalScale({base.x * k, base.y * k, base.z * k});
  }
};

// Subtrees that keep moving inside a body (a wobbling cone and its cream) are
// re-read only near something they could touch; they must still report.
TEST_F(PhysicsTest, WobblingSubtreeOnAMovingBodyReportsEachColliderOnce) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  holder.AddComponent<Mover>()->velocity = {0, 0, 5};
  GameObject& cone = Make("Cone", {0, 0, 2}, &holder);
  Box(cone, {0.5f, 0.7f, 0.5f});
  cone.AddComponent<Wobble>();
  Listen(cone);
  GameObject& cream = Make("Cream", {0, 0.5f, 0}, &cone);
  Box(cream, {0.3f, 0.3f, 0.3f});
  Listen(cream);
  GameObject& gate = Make("Gate", {0, 0, 10});
  Box(gate, {3, 2, 1}, true);
  Listen(gate);

  Frames(60);  // 1 s: the cone is at z 7, wobbling, and nowhere near the gate
  EXPECT_TRUE(Take().empty());
  // A cream added to the wobbling cone on the way.
  GameObject& late = Make("Late", {0, 0.8f, 0}, &cone);
  Box(late, {0.2f, 0.2f, 0.2f});
  Listen(late);
  Frames(60);  // the cone passes through the gate (z 9.5..10.5) and beyond
  std::vector<std::string> got = Take();
  auto count = [&](const std::string& e) { return std::count(got.begin(), got.end(), e); };
  EXPECT_EQ(count("Gate trigger Cone"), 1);
  EXPECT_EQ(count("Gate trigger Cream"), 1);
  EXPECT_EQ(count("Gate trigger Late"), 1);
  EXPECT_EQ(count("Cone trigger Gate"), 1);
  EXPECT_EQ(count("Cream trigger Gate"), 1);
  EXPECT_EQ(count("Late trigger Gate"), 1);
}

// The wobble alone, with the body at rest, brings the cone into the gate.
TEST_F(PhysicsTest, GrowingSubtreeReachesATriggerWithoutTheBodyMoving) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  GameObject& cone = Make("Cone", {0, 0, 0}, &holder);
  GameObject& cream = Make("Cream", {0, 0, 1}, &cone);
  Box(cream, {0.5f, 0.5f, 0.5f});
  GameObject& gate = Make("Gate", {0, 0, 2.2f});
  Box(gate, {1, 1, 1}, true);
  Listen(gate);
  Frames(10);
  for (int i = 0; i < 10; ++i) {
    cone.GetTransform().SetLocalScale(Vec3{1, 1, 1} * (1 + 0.05f * static_cast<float>(i)));
    Frames(3);
  }
  // The cream's far face is at 1.25 * scale: 1.69 at 1.35, short of the
  // gate's near face at 1.7; 1.75 at 1.4.
  EXPECT_EQ(Take(), (Events{"Gate trigger Cream"}));
  cream.SetActive(false);
  Frames(5);
  cone.GetTransform().SetLocalScale({1, 1, 1});
  Frames(5);
  EXPECT_TRUE(Take().empty());
}

// A wobbling cone is carried by its scale alone while nothing else about it
// changes. Whatever else moves it (sliding or turning on its stack, the stack
// shifting or growing, its holder growing) is seen at the next step: each
// cone here then reaches the gate beside it, which it never came near before.
TEST_F(PhysicsTest, WobblingConeMovedOtherwiseMeetsWhatItNowReaches) {
  struct Case {
    std::string name;
    float coneX;  // on its stack
    std::function<void(GameObject& holder, GameObject& stack, GameObject& cone)> change;
  };
  const Case cases[] = {
      {"Slide", 0, [](GameObject&, GameObject&, GameObject& c) { c.GetTransform().SetLocalPosition({1.6f, 0, 0}); }},
      // Its long side (1.4) comes to lie along x.
      {"Turn", 1, [](GameObject&, GameObject&, GameObject& c) { c.GetTransform().SetLocalEulerAngles({0, 0, 90}); }},
      {"StackShift", 0, [](GameObject&, GameObject& s, GameObject&) { s.GetTransform().SetLocalPosition({1.6f, 0, 0}); }},
      {"StackGrows", 1, [](GameObject&, GameObject& s, GameObject&) { s.GetTransform().SetLocalScale({1.6f, 1, 1}); }},
      {"HolderGrows", 1, [](GameObject& h, GameObject&, GameObject&) { h.GetTransform().SetLocalScale({1.6f, 1, 1}); }},
  };
  struct Built {
    GameObject *holder, *stack, *cone;
  };
  std::vector<Built> built;
  // The stacks settle empty first, so that each cone, put on later, is a
  // subtree of its own (as a stacked cone is).
  for (size_t i = 0; i < std::size(cases); ++i) {
    GameObject& holder = Make("Holder" + cases[i].name, {0, 0, 10.f * static_cast<float>(i)});
    Body(holder);
    built.push_back({&holder, &Make("Stack" + cases[i].name, {0, 0, 0}, &holder), nullptr});
  }
  Frames(1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    GameObject& cone = Make("Cone" + c.name, {c.coneX, 0, 0}, built[i].stack);
    Box(cone, {0.5f, 1.4f, 0.5f});
    cone.AddComponent<Wobble>();
    built[i].cone = &cone;
    // x 1.5 to 2.5: the cone reaches 0.3 to the side (1.3 at most) as it wobbles.
    GameObject& gate = Make("Gate" + c.name, {2, 0, 10.f * static_cast<float>(i)});
    Box(gate, {1, 1, 1}, true);
    Listen(gate);
  }
  Frames(30);
  EXPECT_TRUE(Take().empty());
  for (size_t i = 0; i < built.size(); ++i) cases[i].change(*built[i].holder, *built[i].stack, *built[i].cone);
  Frames(2);
  std::vector<std::string> got = Take();
  std::sort(got.begin(), got.end());
  Events want;
  for (const Case& c : cases) want.push_back("Gate" + c.name + " trigger Cone" + c.name);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

// A cream moved from one wobbling cone to another is read where it is now,
// not where the first cone's subtree last saw it.
TEST_F(PhysicsTest, ColliderMovedBetweenWobblingSubtreesFollowsItsNewParent) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  GameObject& first = Make("First", {0, 0, 0}, &holder);
  Box(first, {0.5f, 0.5f, 0.5f});
  first.AddComponent<Wobble>();
  GameObject& second = Make("Second", {0, 0, 10}, &holder);
  Box(second, {0.5f, 0.5f, 0.5f});
  second.AddComponent<Wobble>();
  GameObject& cream = Make("Cream", {0, 0.5f, 0}, &first);
  Box(cream, {0.3f, 0.3f, 0.3f});
  GameObject& gate = Make("Gate", {0, 0, 0});
  Box(gate, {2, 2, 2}, true);
  Listen(gate);
  Frames(10);
  EXPECT_EQ(Take(), (Events{"Gate trigger First", "Gate trigger Cream"}));

  cream.GetTransform().SetParent(&second.GetTransform(), false);
  Frames(10);
  EXPECT_TRUE(Take().empty());
  gate.GetTransform().SetPosition({0, 0, 10});
  Frames(10);
  EXPECT_EQ(Take(), (Events{"Gate trigger Second", "Gate trigger Cream"}));
}

enum class Removal { Deactivate, Destroy };

class CallbackRemovalTest : public PhysicsTest, public ::testing::WithParamInterface<Removal> {};

INSTANTIATE_TEST_SUITE_P(Ways, CallbackRemovalTest,
                         ::testing::Values(Removal::Deactivate, Removal::Destroy),
                         [](const auto& info) {
                           return info.param == Removal::Destroy ? "Destroy" : "Deactivate";
                         });

// Callbacks are collected for the whole step and then sent; one that removes
// an object stops every later callback that involves it, and nothing else.
TEST_P(CallbackRemovalTest, RemovedColliderGetsNoFurtherCallbacks) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(holder, {3, 1, 1});
  ContactProbe& first = Listen(holder);
  Listen(holder);  // a second component on the same object
  GameObject& gem = Make("Gem", {-1, 0, 0});
  Box(gem, {1, 1, 1}, true);
  Listen(gem);
  GameObject& coin = Make("Coin", {1, 0, 0});
  Box(coin, {1, 1, 1}, true);
  Listen(coin);
  first.onEnter = [&](GameObject& other) {
    if (other.name != "Gem") return;
    if (GetParam() == Removal::Destroy) {
      engine.Destroy(&other);
    } else {
      other.SetActive(false);
    }
  };

  Frames(3);
  EXPECT_EQ(Take(), (Events{"Holder trigger Gem", "Holder trigger Coin", "Holder trigger Coin",
                            "Coin trigger Holder"}));
}

// Cost is what moves: an idle scene syncs and tests nothing, and moving a body
// that carries many colliders syncs it once.
TEST_F(PhysicsTest, OnlyWhatMovesIsSyncedAndTested) {
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  for (int i = 0; i < 500; ++i)
    Box(Make("Cone", {0, 0, 0.62f * static_cast<float>(i)}, &holder), {0.5f, 0.7f, 0.5f});
  for (int i = 0; i < 500; ++i)
    Box(Make("Machine", {10, 0, 5.f * static_cast<float>(i)}), {3, 2, 1}, true);
  Steps(3);

  Steps(3);
  PhysicsWorld::Stats idle = world.GetStats();
  EXPECT_EQ(idle.colliders, 1000u);
  EXPECT_EQ(idle.groupsSynced, 0u);
  EXPECT_EQ(idle.candidatePairs, 0u);

  holder.GetTransform().SetPosition({0, 0, 1});
  Steps(1);
  PhysicsWorld::Stats moved = world.GetStats();
  EXPECT_EQ(moved.groupsSynced, 1u);
  EXPECT_EQ(moved.candidatePairs, 0u);
  EXPECT_EQ(moved.touchingPairs, 0u);

  // Next to the machines: only the cones near each machine are tested.
  holder.GetTransform().SetPosition({10, 0, 0});
  Steps(1);
  PhysicsWorld::Stats near = world.GetStats();
  EXPECT_EQ(near.groupsSynced, 1u);
  EXPECT_GT(near.touchingPairs, 0u);
  EXPECT_LT(near.candidatePairs, 5 * near.touchingPairs);
}

}  // namespace
}  // namespace physicstest

namespace physicstest {
namespace {

// A value set at run time can throw a collider out of any usable range; Bullet
// must never see such bounds. The collider alone is left out, logged once, and
// takes part again once it is back.
TEST_F(PhysicsTest, ColliderOutOfRangeIsLeftOutOnceLoggedAndComesBack) {
  testing_support::LogCapture errors;
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(holder, {0.5f, 0.5f, 0.5f});
  GameObject& cone = Make("Cone", {0, 0, 1}, &holder);
  Box(cone);
  Listen(cone);
  GameObject& gate = Make("Gate", {0, 0, 0});
  Box(gate, {1, 1, 3}, true);
  Listen(gate);
  GameObject& post = Make("Post", {0, 0, 0});
  Box(post, {1, 1, 1}, true);
  Listen(post);
  Frames(2);
  Take();

  const float inf = std::numeric_limits<float>::infinity();
  int round = 0;
  for (float bad : {3e38f, inf, std::nanf(""), 2e6f, 3e38f, inf, std::nanf(""), 2e6f}) {
    SCOPED_TRACE(testing::Message() << bad << " round " << round);
    errors.clear();
    // The cone wobbles first, so its bounds are carried with it rather than re-read.
    for (int i = 0; i < 4; ++i) {
      cone.GetTransform().SetLocalPosition({0, 0.01f * i, 1});
      Frames(1);
    }
    Take();
    // A lone collider, and a member of a body whose other collider stays in:
    // thrown away by its scale, then by its place.
    gate.GetTransform().SetPosition({bad, 0, 0});
    if (round++ < 4)
      cone.GetTransform().SetLocalScale({bad, 1, 1});
    else
      cone.GetTransform().SetLocalPosition({0, bad, 1});
    Frames(3);
    EXPECT_TRUE(Take().empty());
    ASSERT_EQ(errors.size(), 2u) << testing::PrintToString(errors);  // once each, not each step
    for (const std::string& e : errors) EXPECT_NE(e.find("left out of physics"), std::string::npos) << e;
    EXPECT_EQ(world.Collisions().TouchingPairs().size(), 1u);  // the holder's own box still meets the post

    gate.GetTransform().SetPosition({0, 0, 0});
    cone.GetTransform().SetLocalScale({1, 1, 1});
    cone.GetTransform().SetLocalPosition({0, 0, 1});
    Frames(2);
    // Both come back as if switched on again: fresh enters.
    EXPECT_EQ(Take(), (Events{"Gate trigger Holder", "Cone trigger Gate", "Gate trigger Cone",
                              "Cone trigger Post", "Post trigger Cone"}));
  }
}

}  // namespace
}  // namespace physicstest
