// Cost of one fixed step of the physics world in the stack-runner's layout: a
// holder body carrying a stack of cones (0.62 apart, each keeping its own
// box) sweeps across a track of trigger machines (3 wide, 1 deep, one every
// 10 units). One benchmark iteration is one frame of exactly one fixed step.
//
//   bench_physics_workload_bench --benchmark_filter=MovingStack
//
// Counters: touching = collider pairs touching after the step, tests =
// collider pairs whose bounds met in the step, synced = bodies and lone
// colliders re-synced in the step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::Vec3;

constexpr float kMachineSpacing = 10.f;
constexpr float kConeSpacing = 0.62f;

// Drives the holder the way the workload does: forward at 10 units/s while
// sweeping the track's width every 2 s; back to the start at the track's end.
class Sweep : public engine::Component {
  ENGINE_COMPONENT(Sweep)
 public:
  float trackEnd = 0;
  long step = 0;
  void FixedUpdate() override {
    ++step;
    const float t = 0.02f * static_cast<float>(step);
    float z = -5 + 10 * t;
    if (z > trackEnd) {
      step = 0;
      z = -5;
    }
    GetTransform().SetPosition({1.55f * std::sin(engine::kPi * t), 0, z});
  }
};

// Punches its object's scale every step, as the game's cones wobble when they
// are decorated; their colliders follow the scale.
class Wobble : public engine::Component {
  ENGINE_COMPONENT(Wobble)
 public:
  void FixedUpdate() override {
    const float t = static_cast<float>(GetEngine().clock.fixedStepCount);
    const float k = 1 + 0.2f * std::sin(t * 0.7f + phase);
    GetTransform().SetLocalScale({1, k, 1});
  }
  float phase = 0;
};

struct Track {
  engine::Engine engine;
  engine::PhysicsWorld world{engine};
  engine::GameObject* holder = nullptr;

  // `hullCones`: the cones are convex hulls of a cone mesh instead of boxes.
  Track(int stacked, int machines, bool moving, bool hullCones = false, bool wobbling = false) {
    if (hullCones) engine::MeshCollider::SetPointProvider(ConePoints);
    engine::Scene& scene = engine.scenes.Active();
    for (int k = 0; k < machines; ++k) {
      engine::GameObject* m = scene.CreateGameObject("Machine");
      m->GetTransform().SetPosition({0, 0, (static_cast<float>(k) + 0.5f) * kMachineSpacing});
      auto* box = m->AddComponent<engine::BoxCollider>();
      box->size = {3, 2, 1};
      box->isTrigger = true;
      box->ShapeChanged();
    }
    holder = scene.CreateGameObject("Holder");
    holder->AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* own = holder->AddComponent<engine::BoxCollider>();
    own->size = {0.8f, 1, 0.8f};
    own->ShapeChanged();
    for (int n = 0; n < stacked; ++n) {
      engine::GameObject* cone = scene.CreateGameObject("Cone", &holder->GetTransform());
      cone->GetTransform().SetLocalPosition({0, 0, kConeSpacing * static_cast<float>(n + 1)});
      if (wobbling) cone->AddComponent<Wobble>()->phase = static_cast<float>(n);
      if (hullCones) {
        cone->SetActive(false);
        cone->AddComponent<engine::MeshCollider>()->mesh = "Cone";
        cone->SetActive(true);
      } else {
        auto* box = cone->AddComponent<engine::BoxCollider>();
        box->size = {0.5f, 0.7f, 0.5f};
        box->ShapeChanged();
      }
    }
    if (moving)
      holder->AddComponent<Sweep>()->trackEnd = static_cast<float>(machines) * kMachineSpacing;
    // Settle: the first steps add everything to the broadphase.
    for (int i = 0; i < 5; ++i) Frame();
  }
  ~Track() { engine::MeshCollider::SetPointProvider({}); }
  void Frame() { engine.Frame(engine.clock.fixedDeltaTime); }

  // An ice-cream cone: a 16-sided ring on top, the tip below.
  static std::vector<Vec3> ConePoints(const std::string&) {
    std::vector<Vec3> points{{0, -0.35f, 0}};
    for (int i = 0; i < 16; ++i) {
      const float a = 2 * engine::kPi * static_cast<float>(i) / 16;
      points.push_back({0.25f * std::cos(a), 0.35f, 0.25f * std::sin(a)});
    }
    return points;
  }
};

void Report(benchmark::State& state, Track& track) {
  engine::PhysicsWorld::Stats s = track.world.GetStats();
  state.counters["touching"] = static_cast<double>(s.touchingPairs);
  state.counters["tests"] = static_cast<double>(s.candidatePairs);
  state.counters["synced"] = static_cast<double>(s.groupsSynced);
}

// The stack sweeps over the machines: every step re-tests the machines the
// stack reaches (about one per 10 units of stack).
void BM_MovingStack(benchmark::State& state) {
  Track track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true,
              state.range(2) == 1, state.range(2) == 2);
  double tests = 0;
  for (auto _ : state) {
    track.Frame();
    tests += static_cast<double>(track.world.GetStats().candidatePairs);
  }
  Report(state, track);
  state.counters["tests/step"] = benchmark::Counter(tests, benchmark::Counter::kAvgIterations);
}
// Third argument 1: the cones are hulls (tested by GJK) rather than boxes
// lined up with the machines (answered by their bounds); 2: box cones whose
// scale wobbles every step (re-read only near the machines).
BENCHMARK(BM_MovingStack)
    ->Args({1, 4000, 0})
    ->Args({200, 4000, 0})
    ->Args({2000, 4000, 0})
    ->Args({200, 4000, 1})
    ->Args({2000, 4000, 1})
    ->Args({2000, 4000, 2})
    ->Unit(benchmark::kMicrosecond);

// The same body moved where nothing is near: the cost of moving it must not
// depend on how many colliders it carries.
void BM_MovingStackAlone(benchmark::State& state) {
  Track track(static_cast<int>(state.range(0)), 4000, false);
  float x = 100;
  for (auto _ : state) {
    x = -x;
    track.holder->GetTransform().SetPosition({x, 0, 0});
    track.Frame();
  }
  Report(state, track);
}
BENCHMARK(BM_MovingStackAlone)->Arg(1)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A body of one collider moving among n idle static colliders (a grid of
// triggers, one every 2 units, that it crosses): the cost of a step must not
// grow with the colliders that do not move.
void BM_IdleStatics(benchmark::State& state) {
  engine::Engine engine;
  engine::PhysicsWorld world{engine};
  engine::Scene& scene = engine.scenes.Active();
  const int n = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::sqrt(static_cast<float>(n)));
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = scene.CreateGameObject("Static");
    go->GetTransform().SetPosition({2.f * static_cast<float>(i % side), 0, 2.f * static_cast<float>(i / side)});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->ShapeChanged();
  }
  engine::GameObject* mover = scene.CreateGameObject("Mover");
  mover->AddComponent<engine::Rigidbody>()->isKinematic = true;
  mover->AddComponent<engine::BoxCollider>()->ShapeChanged();
  for (int i = 0; i < 5; ++i) engine.Frame(engine.clock.fixedDeltaTime);
  float x = 0;
  for (auto _ : state) {
    x += 0.37f;
    if (x > 40) x = 0;
    mover->GetTransform().SetPosition({x, 0, 20.5f});
    engine.Frame(engine.clock.fixedDeltaTime);
  }
  state.counters["touching"] = static_cast<double>(world.GetStats().touchingPairs);
}
BENCHMARK(BM_IdleStatics)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Building a level: the machines and a stack of cones join the world, then
// the first steps settle them. Must grow as n log n, not n squared.
void BM_BuildTrack(benchmark::State& state) {
  for (auto _ : state) {
    auto track = std::make_unique<Track>(static_cast<int>(state.range(0)) / 2,
                                         static_cast<int>(state.range(0)), false);
    benchmark::DoNotOptimize(track.get());
    state.PauseTiming();
    track.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildTrack)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// Nothing moves: 4 000 triggers and a resting stack of 2 000 cost (almost) nothing.
void BM_IdleTrack(benchmark::State& state) {
  Track track(2000, 4000, false);
  for (auto _ : state) track.Frame();
  Report(state, track);
}
BENCHMARK(BM_IdleTrack)->Unit(benchmark::kMicrosecond);

}  // namespace
