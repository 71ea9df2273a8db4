#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "engine/physics/CollisionScene.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using Pairs = std::vector<std::pair<Collider*, Collider*>>;

// The pairs of `some` that `all` lacks, by name.
std::string Missing(const Pairs& some, const Pairs& all) {
  const std::set<std::pair<Collider*, Collider*>> have(all.begin(), all.end());
  std::ostringstream out;
  for (auto& [a, b] : some)
    if (!have.count({a, b})) out << a->GetGameObject().Path() << "~" << b->GetGameObject().Path() << " ";
  return out.str();
}

class FreshReadTest : public PhysicsTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void TearDown() override { engine::MeshCollider::SetPointProvider({}); }

  std::mt19937 rng{GetParam()};
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // With layers, each collider gets one of four that pair in some ways only.
  bool layered = false;
  void UseLayers() {
    layered = true;
    engine::LayerMatrix m;
    for (int a = 0; a < engine::LayerMatrix::kLayers; ++a)
      for (int b = 1; b < engine::LayerMatrix::kLayers; ++b) m.SetPair(a, b, a == 0);
    m.SetPair(1, 1, true);
    m.SetPair(1, 3, true);
    m.SetPair(2, 4, true);
    m.SetPair(3, 4, true);
    ASSERT_TRUE(world.SetLayers(m));
  }

  // A cone-ish hull, a box or a sphere, in turn.
  void AddCollider(GameObject& go, int kind, float size, bool trigger) {
    go.SetActive(false);
    if (layered) {
      const int layer = 1 + Pick(4);
      AddShape(go, kind, size, trigger);
      go.GetComponent<Collider>()->layer = layer;
    } else {
      AddShape(go, kind, size, trigger);
    }
    go.SetActive(true);
  }
  void AddShape(GameObject& go, int kind, float size, bool trigger) {
    if (kind == 0) {
      auto* box = go.AddComponent<BoxCollider>();
      box->size = {size, size * 1.4f, size};
      box->isTrigger = trigger;
    } else if (kind == 1) {
      auto* ball = go.AddComponent<engine::SphereCollider>();
      ball->radius = size * 0.5f;
      ball->isTrigger = trigger;
    } else {
      auto* hull = go.AddComponent<engine::MeshCollider>();
      hull->mesh = "cone";
      hull->isTrigger = trigger;
    }
  }
  void RunChanges();
};

// Every kind of change the game makes (bodies moving and turning, subtrees
// wobbling, colliders moved between subtrees, added, switched off and on,
// bodies added inside bodies) must leave the incrementally kept contacts
// as a fresh read of every pair finds them. Shape tests are accurate to
// about 1e-4 and round differently along the two ways, so a pair at the
// very edge of touching may go either way: the kept pairs lie between a
// fresh read with a millimetre less slop and one with a millimetre more.
TEST_P(FreshReadTest, IncrementalContactsMatchAFreshReadUnderRandomChanges) { RunChanges(); }

// The same with layers, and colliders moved between them: a fresh read
// honours the matrix too.
TEST_P(FreshReadTest, IncrementalContactsMatchAFreshReadWithLayers) {
  UseLayers();
  RunChanges();
}

void FreshReadTest::RunChanges() {
  engine::MeshCollider::SetPointProvider([](const std::string&) {
    std::vector<Vec3> points{{0, -0.35f, 0}};
    for (int i = 0; i < 8; ++i) {
      const float a = 2 * engine::kPi * static_cast<float>(i) / 8;
      points.push_back({0.25f * std::cos(a), 0.35f, 0.25f * std::sin(a)});
    }
    return points;
  });
  GameObject& holder = Make("Holder", {0, 0, 0});
  Body(holder);
  Box(holder, {0.8f, 1, 0.8f});
  GameObject& stack = Make("Stack", {0, 0, 0}, &holder);
  std::vector<GameObject*> cones, creams;
  for (int i = 0; i < 12; ++i) {
    GameObject& cone = Make("Cone" + std::to_string(i),
                            {Uniform(-0.3f, 0.3f), 0, 0.7f * static_cast<float>(i + 1)}, &stack);
    if (i % 4 == 3) cone.GetTransform().SetLocalEulerAngles({0, Uniform(0, 90), 0});
    AddCollider(cone, i % 3, 0.5f, false);
    cones.push_back(&cone);
    for (int k = 0; k < 3; ++k) {
      GameObject& cream =
          Make("Cream" + std::to_string(i) + "_" + std::to_string(k),
               {Uniform(-0.2f, 0.2f), 0.4f + 0.25f * static_cast<float>(k), Uniform(-0.2f, 0.2f)},
               &cone);
      AddCollider(cream, (i + k) % 2, 0.3f, false);
      creams.push_back(&cream);
    }
  }
  GameObject& other = Make("Other", {3, 0, 4});
  Body(other);
  Box(Make("OtherA", {0, 0, 0}, &other), {1, 1, 1});
  Box(Make("OtherB", {0, 0, 2}, &other), {1, 1, 1});
  std::vector<GameObject*> gates;
  for (int g = 0; g < 16; ++g) {
    GameObject& gate =
        Make("Gate" + std::to_string(g), {Uniform(-2, 2), Uniform(-1, 1), Uniform(-1, 10)});
    if (g % 3 == 0) gate.GetTransform().SetLocalEulerAngles({0, Uniform(0, 90), 0});
    AddCollider(gate, g % 2 == 0 ? 0 : 1, Uniform(0.5f, 2.5f), true);
    gates.push_back(&gate);
  }

  for (int step = 0; step < 400; ++step) {
    const int changes = 1 + Pick(4);
    for (int c = 0; c < changes; ++c) {
      switch (Pick(layered ? 11 : 10)) {
        case 0:
        case 1: {  // a cone wobbles
          GameObject* cone = cones[Pick(static_cast<int>(cones.size()))];
          // Unevenly too: above a turned cream that skews it, which the
          // subtree must notice.
          cone->GetTransform().SetLocalScale(
              {Uniform(0.7f, 1.3f), Uniform(0.7f, 1.3f), Uniform(0.7f, 1.3f)});
          break;
        }
        case 2: {  // the holder moves and turns, or drifts a little as it runs
          if (Pick(2) == 0) {
            const Vec3 at = holder.GetTransform().Position();
            holder.GetTransform().SetPosition({at.x + Uniform(-0.2f, 0.2f), 0, at.z + Uniform(-0.1f, 0.3f)});
            break;
          }
          holder.GetTransform().SetPosition({Uniform(-1.5f, 1.5f), 0, Uniform(-2, 4)});
          if (Pick(3) == 0) holder.GetTransform().SetEulerAngles({0, Uniform(-30, 30), 0});
          break;
        }
        case 3: {  // a cream moves to another cone
          GameObject* cream = creams[Pick(static_cast<int>(creams.size()))];
          GameObject* cone = cones[Pick(static_cast<int>(cones.size()))];
          cream->GetTransform().SetParent(&cone->GetTransform(), Pick(2) == 0);
          if (Pick(2) == 0) cream->GetTransform().SetLocalPosition({0, 0.5f, 0});
          break;
        }
        case 4: {  // a collider switches off or on
          GameObject* go = creams[Pick(static_cast<int>(creams.size()))];
          if (auto* col = go->GetComponent<Collider>()) col->SetEnabled(!col->Enabled());
          break;
        }
        case 5: {  // a cone goes out or comes back
          GameObject* cone = cones[Pick(static_cast<int>(cones.size()))];
          cone->SetActive(!cone->ActiveSelf());
          break;
        }
        case 6: {  // a cream is added
          GameObject* cone = cones[Pick(static_cast<int>(cones.size()))];
          GameObject& cream =
              Make("Extra" + std::to_string(step), {0, Uniform(0.3f, 0.9f), 0}, cone);
          AddCollider(cream, Pick(3), 0.25f, false);
          creams.push_back(&cream);
          break;
        }
        case 7: {  // a cone gets a body of its own, or loses it
          GameObject* cone = cones[Pick(static_cast<int>(cones.size()))];
          if (auto* own = cone->GetComponent<Rigidbody>()) {
            engine.Destroy(own);
          } else {
            Body(*cone);
          }
          break;
        }
        case 8: {  // a gate moves
          GameObject* gate = gates[Pick(static_cast<int>(gates.size()))];
          gate->GetTransform().SetPosition({Uniform(-2, 2), Uniform(-1, 1), Uniform(-1, 10)});
          break;
        }
        case 9: {  // the other body moves into or away from the stack
          other.GetTransform().SetPosition({Uniform(-2, 3), 0, Uniform(0, 8)});
          break;
        }
        case 10: {  // a collider moves to another layer
          std::vector<GameObject*>& from = Pick(2) == 0 ? gates : (Pick(2) == 0 ? cones : creams);
          GameObject* go = from[Pick(static_cast<int>(from.size()))];
          if (auto* col = go->GetComponent<Collider>()) col->SetLayer(1 + Pick(4));
          break;
        }
      }
    }
    engine.Frame(engine.clock.fixedDeltaTime);
    const Pairs kept = world.Collisions().TouchingPairs();
    const float slop = engine::CollisionScene::kTouchSlop, edge = 1e-3f;
    const std::string missed = Missing(world.Collisions().FreshTouchingPairs(slop - edge), kept);
    const std::string extra = Missing(kept, world.Collisions().FreshTouchingPairs(slop + edge));
    ASSERT_EQ(missed, "") << "touching pairs not kept, at step " << step;
    ASSERT_EQ(extra, "") << "kept pairs not touching, at step " << step;
  }
}

// Seeds from 25 on each once caught a fault: spheres carried under an uneven
// scale, shape tests asked in either order, a shape test stopping short.
INSTANTIATE_TEST_SUITE_P(Seeds, FreshReadTest,
                         ::testing::Values(1u, 2u, 3u, 16u, 25u, 58u, 73u, 206u, 289u, 300u, 423u,
                                           476u, 488u, 696u, 787u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace physicstest
