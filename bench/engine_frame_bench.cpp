// Cost of one engine frame at 60 fps as the object count grows. Every object
// runs a small Update; a tenth of them carry a box collider; ten of those are
// kinematic bodies that their Update moves every frame, sweeping into their
// neighbours so contacts begin and end. The core-only run has no physics at
// all, to show what the object walk alone costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kMovers = 10;
constexpr float kSpacing = 2.f;  // boxes of size 1 on a 2-unit grid touch only when moved

/// The small per-object behaviour: a little state advanced with the clock.
class Spinner : public engine::Component {
  ENGINE_COMPONENT(Spinner)

 public:
  float angle = 0;
  void Update() override { angle += 90.f * GetEngine().clock.deltaTime; }
};

/// Slides its object back and forth along x, across the neighbouring boxes.
class Mover : public engine::Component {
  ENGINE_COMPONENT(Mover)

 public:
  engine::Vec3 home{};
  float phase = 0;  // out of step with the other movers, so they meet each other too
  long enters = 0;
  void Start() override { home = GetTransform().Position(); }
  void Update() override {
    const float t = static_cast<float>(GetEngine().clock.time);
    GetTransform().SetPosition(home + engine::Vec3{2.5f * std::sin(3.f * t + phase), 0, 0});
  }
  void OnCollisionEnter(engine::Collider&) override { ++enters; }
};

/// `count` objects; with colliders, every tenth one has a box, the boxes on a
/// grid of their own, and kMovers of them spread over it are moving bodies.
std::vector<Mover*> Populate(engine::Engine& eng, int count, bool colliders) {
  engine::Scene& scene = eng.scenes.Active();
  const int boxes = colliders ? count / 10 : 0;
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxes)))));
  const int moverEvery = std::max(1, boxes / kMovers);
  std::vector<Mover*> movers;
  for (int i = 0, box = 0; i < count; ++i) {
    engine::GameObject* go = scene.CreateGameObject("Item" + std::to_string(i));
    go->AddComponent<Spinner>();
    if (i % 10 != 0 || box >= boxes) {
      go->GetTransform().SetPosition({static_cast<float>(i), 50, 0});
      continue;
    }
    const int k = box++;
    go->GetTransform().SetPosition({kSpacing * (k % side), 0, kSpacing * (k / side)});
    go->AddComponent<engine::BoxCollider>();
    if (k % moverEvery == 0 && static_cast<int>(movers.size()) < kMovers) {
      go->AddComponent<engine::Rigidbody>()->isKinematic = true;
      movers.push_back(go->AddComponent<Mover>());
      movers.back()->phase = static_cast<float>(movers.size());
    }
  }
  return movers;
}

void RunFrames(benchmark::State& state, engine::Engine& eng) {
  for (int i = 0; i < 60; ++i) eng.Frame(kFrame);  // every Start done, contacts settled
  for (auto _ : state) eng.Frame(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EngineFrame(benchmark::State& state) {
  engine::Engine eng;
  engine::PhysicsWorld physics(eng);
  std::vector<Mover*> movers = Populate(eng, static_cast<int>(state.range(0)), /*colliders*/ true);
  RunFrames(state, eng);
  engine::PhysicsWorld::Stats stats = physics.GetStats();
  long enters = 0;
  for (Mover* m : movers) enters += m->enters;
  state.counters["colliders"] = static_cast<double>(stats.colliders);
  state.counters["synced"] = static_cast<double>(stats.groupsSynced);
  state.counters["enters/frame"] =
      static_cast<double>(enters) / static_cast<double>(state.iterations() + 60);
  eng.scenes.Clear();  // before the world goes, so no collider outlives it
}

void BM_EngineFrameCoreOnly(benchmark::State& state) {
  engine::Engine eng;
  (void)Populate(eng, static_cast<int>(state.range(0)), /*colliders*/ false);
  RunFrames(state, eng);
}

BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFrameCoreOnly)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
