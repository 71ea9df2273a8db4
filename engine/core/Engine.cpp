#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/FrameSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TemplateSource.h"

namespace engine {

Engine::Engine() = default;

Engine::~Engine() {
  scenes.Clear();
}

void Engine::RemoveSystem(FrameSystem& system) {
  systems.erase(std::remove(systems.begin(), systems.end(), &system), systems.end());
}

void Engine::Frame(float dt) {
  dt = std::max(0.f, dt);
  const float scaled = std::min(dt, Clock::kMaxFrameTime) * clock.timeScale;
  clock.unscaledDeltaTime = dt;
  clock.unscaledTime += dt;
  clock.realtimeSinceStartup += dt;
  clock.deltaTime = scaled;
  clock.time += scaled;
  ++clock.frameCount;

  // 1. Input.
  for (FrameSystem* s : systems) s->ApplyInput();

  // 2. Fixed steps: FixedUpdate of all, physics, contact callbacks.
  RunFixedSteps();

  // 3. Start of newly active components, then Update of all.
  lifecycle.RunStarts();
  lifecycle.RunUpdate();

  // 4. Delayed calls that are due; routines whose wait is over.
  scheduler.RunDue();

  // 5. LateUpdate.
  lifecycle.RunLateUpdate();

  // 6. Tweens, animators, particles and trails move on; the frame is drawn.
  for (FrameSystem* s : systems) s->Advance(clock);
  for (FrameSystem* s : systems) s->Render();

  // 7. End-of-frame routines; deferred destroys; a pending scene load.
  scheduler.RunEndOfFrame();
  lifecycle.FlushDestroyed();
  if (scenes.HasPendingLoad()) scenes.ApplyPendingLoad();
}

void Engine::RunFixedSteps() {
  // Inputs: this frame's scaled time. State: the accumulator of scaled time not
  // yet simulated. Output: whole 0.02 s steps; the rest waits for the next
  // frame. The accumulator is capped at kMaxFrameTime (leftover and time scale
  // included), so after a stall the game slows down rather than running a burst
  // of steps; with time scale 0 nothing is added and no step runs.
  accumulator = std::min(accumulator + clock.deltaTime, static_cast<double>(Clock::kMaxFrameTime));
  const float frameDelta = clock.deltaTime;
  const double step = clock.fixedDeltaTime;
  while (accumulator >= step - 1e-9) {
    accumulator -= step;
    clock.inFixedStep = true;
    clock.deltaTime = clock.fixedDeltaTime;
    clock.fixedTime += step;
    ++clock.fixedStepCount;
    lifecycle.RunFixedUpdate();
    for (FrameSystem* s : systems) s->FixedStep(clock.fixedDeltaTime);
    clock.inFixedStep = false;
    clock.deltaTime = frameDelta;
  }
  if (accumulator < 0) accumulator = 0;
}

GameObject* Engine::Instantiate(const TemplateRef& ref, Transform* parent) {
  if (!templates) {
    Log::Error("Instantiate ", ref.name, ": no template source");
    return nullptr;
  }
  Scene& scene = parent ? parent->GetGameObject().GetScene() : scenes.Active();
  GameObject* go = templates->BuildTemplate(ref, scene, parent);
  if (go) lifecycle.FinishBuild(*go);
  return go;
}

GameObject* Engine::Instantiate(const TemplateRef& ref, Vec3 position, Quat rotation, Transform* parent) {
  if (!templates) {
    Log::Error("Instantiate ", ref.name, ": no template source");
    return nullptr;
  }
  Scene& scene = parent ? parent->GetGameObject().GetScene() : scenes.Active();
  GameObject* go = templates->BuildTemplate(ref, scene, parent);
  if (!go) return nullptr;
  go->GetTransform().SetPosition(position);
  go->GetTransform().SetRotation(rotation);
  lifecycle.FinishBuild(*go);
  return go;
}

void Engine::Destroy(GameObject* go) {
  if (go) lifecycle.Destroy(*go);
}

void Engine::Destroy(Component* c) {
  if (c) lifecycle.Destroy(*c);
}

}  // namespace engine
