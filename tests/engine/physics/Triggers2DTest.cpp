#include <gtest/gtest.h>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using Events = std::vector<std::string>;

// An arrow sweeping across claim zones on a canvas (canvas pixels in world x, y).
TEST_F(PhysicsTest, AreasThatStartToOverlapEnterOnce) {
  GameObject& canvas = Make("Canvas", {0, 0, 0});
  GameObject& arrow = Make("Arrow", {-300, 0, 0}, &canvas);
  arrow.AddComponent<engine::CircleCollider2D>()->radius = 20;
  arrow.AddComponent<Mover>()->velocity = {500, 0, 0};  // 10 px per step
  Listen(arrow);
  auto zone = [&](const char* name, float x) {
    GameObject& z = Make(name, {x, 0, 0}, &canvas);
    auto* box = z.AddComponent<engine::BoxCollider2D>();
    box->size = {100, 200};
    box->isTrigger = true;
    Listen(z);
    return &z;
  };
  zone("Left", -100);
  zone("Middle", 50);
  GameObject* far = zone("High", 0);
  far->GetTransform().SetLocalPosition({0, 300, 0});

  Frames(36);  // 30 steps: the arrow at x 0, touching Left's right edge (-50) no more than Middle's
               // (0)
  EXPECT_EQ(Take(), (Events{"Arrow trigger2D Left", "Left trigger2D Arrow",
                            "Arrow trigger2D Middle", "Middle trigger2D Arrow"}));

  // Switching the arrow off and on again enters the zone it is in afresh.
  arrow.GetComponent<engine::CircleCollider2D>()->SetEnabled(false);
  arrow.GetComponent<engine::CircleCollider2D>()->SetEnabled(true);
  arrow.GetComponent<Mover>()->velocity = {};
  Frames(3);
  EXPECT_EQ(Take(), (Events{"Middle trigger2D Arrow", "Arrow trigger2D Middle"}));
}

TEST_F(PhysicsTest, AreaOverlapUsesScaleAndOffset) {
  using Area = Collider2D::Area;
  GameObject& go = Make("Zone", {100, 50, 0});
  go.GetTransform().SetLocalScale({2, 0.5f, 1});
  auto* box = go.AddComponent<engine::BoxCollider2D>();
  box->size = {10, 10};
  box->offset = {5, 0};
  Area a = box->WorldArea();
  EXPECT_EQ(a.center, (engine::Vec2{110, 50}));
  EXPECT_EQ(a.halfSize, (engine::Vec2{10, 2.5f}));

  Area circle{true, {125, 50}, {}, 5};
  EXPECT_TRUE(Collider2D::Overlap(a, circle));
  circle.center = {126, 50};
  EXPECT_FALSE(Collider2D::Overlap(a, circle));
  circle.center = {123, 56};  // past the corner (120, 52.5): 4.6 away
  EXPECT_TRUE(Collider2D::Overlap(circle, a));
}

}  // namespace
}  // namespace physicstest
