// What a decoration costs: a machine adds a cream hat (content/templates/
// CreamHat.json) to every cone that passes it, so a long run adds hundreds of
// thousands. Each iteration puts `range` hats on a cone held by a moving
// stack, steps physics once, and takes them off again. Headless, with the
// game's real content and layers (the hats pair with no layer present).

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"

namespace {

void BM_Decorate(benchmark::State& state) {
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  engine::HeadlessConfig config;
  config.contentRoots = {SUNDAE_SOURCE_DIR "/content"};
  engine::HeadlessRuntime sim(config);
  engine::Engine& e = sim.GetEngine();
  engine::Scene& scene = e.scenes.Active();
  engine::GameObject* holder = scene.CreateGameObject("Holder");
  auto* body = holder->AddComponent<engine::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  engine::GameObject* cone = scene.CreateGameObject("Cone", &holder->GetTransform());
  cone->AddComponent<engine::BoxCollider>()->layer = e.Get<engine::PhysicsWorld>().Layers().Find("Cone");
  const engine::TemplateRef hat{"CreamHat"};
  std::vector<engine::GameObject*> hats;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i)
      hats.push_back(e.Instantiate(hat, {0, 0.1f * static_cast<float>(i), 0}, {}, &cone->GetTransform()));
    e.Frame(e.clock.fixedDeltaTime);
    for (engine::GameObject* h : hats) e.Destroy(h);
    hats.clear();
    e.Frame(e.clock.fixedDeltaTime);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Decorate)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
