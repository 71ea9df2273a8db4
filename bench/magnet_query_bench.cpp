// Cost of the magnet's sphere query (radius 7 around the holder), made once a
// frame while a magnet is active. The holder carries a stack of `stacked` cone
// colliders 0.62 apart ahead of it; `loose` cones lie along a 2 000-unit track,
// one every 2000/loose units. The holder moves on 1/6 unit between queries, as
// at 10 units a second; the move is synced untimed first, as the frame's
// physics step does before the query in the game. What the query should cost
// is what it finds, not the stack's length or the cones far away: compare
// time per query with "found".

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

constexpr float kTrack = 2000.f;
constexpr float kConeSpacing = 0.62f;
constexpr float kReach = 7.f;
constexpr float kStepPerFrame = 10.f / 60.f;

engine::GameObject* Cone(engine::Scene& scene, const std::string& name, engine::Vec3 pos,
                         engine::Transform* parent = nullptr) {
  engine::GameObject* go = scene.CreateGameObject(name, parent);
  go->GetTransform().SetPosition(pos);
  go->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.7f, 0.5f};
  return go;
}

void BM_MagnetQuery(benchmark::State& state) {
  const int stacked = static_cast<int>(state.range(0));
  const int loose = static_cast<int>(state.range(1));
  engine::Engine eng;
  engine::PhysicsWorld physics(eng);
  engine::Scene& scene = eng.scenes.Active();

  engine::GameObject* holder = scene.CreateGameObject("Holder");
  holder->AddComponent<engine::Rigidbody>()->isKinematic = true;
  holder->AddComponent<engine::BoxCollider>()->size = {0.8f, 1, 0.8f};
  for (int i = 0; i < stacked; ++i)
    Cone(scene, "Stacked" + std::to_string(i), {0, 0, kConeSpacing * static_cast<float>(i)}, &holder->GetTransform());
  for (int i = 0; i < loose; ++i)
    Cone(scene, "Loose" + std::to_string(i), {(i % 3 - 1) * 1.5f, 0, kTrack * static_cast<float>(i) / static_cast<float>(loose)});

  float z = 0;
  long found = 0, queries = 0;
  for (auto _ : state) {
    // The move and the broadphase's update for it belong to the frame's
    // physics step, which runs before the query in the game: not timed.
    state.PauseTiming();
    z += kStepPerFrame;
    if (z > kTrack) z = 0;
    holder->GetTransform().SetPosition({0, 0, z});
    (void)physics.OverlapSphere({0, 0, -100}, 0.1f);
    state.ResumeTiming();
    found += static_cast<long>(physics.OverlapSphere({0, 0, z}, kReach).size());
    ++queries;
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(queries);
  state.counters["colliders"] = static_cast<double>(stacked + loose + 1);
  eng.scenes.Clear();  // before the world goes, so no collider outlives it
}

BENCHMARK(BM_MagnetQuery)
    ->Args({10, 1000})
    ->Args({1000, 1000})
    ->Args({10, 20000})
    ->Args({1000, 20000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
