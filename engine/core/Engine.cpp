#include "engine/core/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <cxxabi.h>

#include "engine/core/FrameSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TemplateSource.h"

namespace engine {

Engine::Engine() = default;

Engine::~Engine() {
  scenes.Clear();
}

namespace {

// "PrefStore" for engine::PrefStore: the name a reader of the log knows.
std::string ServiceName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && plain ? plain.get() : mangled;
  constexpr std::string_view kOwn = "engine::";
  if (name.starts_with(kOwn)) name.erase(0, kOwn.size());
  return name;
}

}  // namespace

std::vector<std::string> Engine::MissingServices() const {
  std::vector<std::string> missing;
  for (const std::type_index& type : required)
    if (!services.contains(type))
      missing.push_back("engine service missing: " + ServiceName(type.name()));
  return missing;
}

void Engine::MissingService(const std::type_info& type) {
  Log::Error("engine service missing: ", ServiceName(type.name()));
  std::abort();
}

void Engine::SetSystem(SystemSlot slot, FrameSystem& system) {
  systems[static_cast<size_t>(slot)] = &system;
}

void Engine::RemoveSystem(SystemSlot slot, const FrameSystem& system) {
  FrameSystem*& held = systems[static_cast<size_t>(slot)];
  if (held == &system) held = nullptr;
}

void Engine::Frame(float dt) {
  if (app.Paused()) return;
  dt = std::max(0.f, dt);
  // The time the app spent off the screen is not the game's.
  if (app.TakeResumed()) dt = std::min(dt, clock.fixedDeltaTime);
  const float scaled = std::min(dt, Clock::kMaxFrameTime) * clock.timeScale;
  clock.unscaledDeltaTime = dt;
  clock.unscaledTime += dt;
  clock.realtimeSinceStartup += dt;
  clock.deltaTime = scaled;
  clock.time += scaled;
  ++clock.frameCount;

  // 1. Input: the events since the last frame, then the work other threads
  //    queued, then finished downloads; last the UI, so a button's click
  //    handler sees this frame's input and runs before its FixedUpdate and Update.
  for (SystemSlot slot :
       {SystemSlot::Input, SystemSlot::Notifications, SystemSlot::Http, SystemSlot::Ui})
    if (FrameSystem* system = System(slot)) system->ApplyInput();

  // 2. Fixed steps: FixedUpdate of all, physics, contact callbacks.
  RunFixedSteps();

  // 3. Start of newly active components, then Update of all.
  lifecycle.RunStarts();
  lifecycle.RunUpdate();

  // 4. Delayed calls that are due; routines whose wait is over.
  scheduler.RunDue();

  // 5. LateUpdate.
  lifecycle.RunLateUpdate();

  // 6. Animators and the toast, then physics takes in the moves of a frame
  //    without a step, then tweens, then particles and trails; the frame is drawn.
  for (SystemSlot slot :
       {SystemSlot::Ui, SystemSlot::Physics, SystemSlot::Tweens, SystemSlot::Effects})
    if (FrameSystem* system = System(slot)) system->Advance(clock);
  if (FrameSystem* render = System(SystemSlot::Render)) render->Render();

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
    if (FrameSystem* physics = System(SystemSlot::Physics))
      physics->FixedStep(clock.fixedDeltaTime);
    clock.inFixedStep = false;
    clock.deltaTime = frameDelta;
  }
  if (accumulator < 0) accumulator = 0;
}

GameObject* Engine::Instantiate(const TemplateRef& ref, Transform* parent) { return Build(ref, parent, nullptr); }

GameObject* Engine::Instantiate(const TemplateRef& ref, Vec3 position, Quat rotation, Transform* parent) {
  const Pose pose{position, rotation};
  return Build(ref, parent, &pose);
}

GameObject* Engine::Build(const TemplateRef& ref, Transform* parent, const Pose* pose) {
  TemplateSource* templates = Find<TemplateSource>();
  if (!templates) {
    Log::Error("Instantiate ", ref.name, ": no template source");
    return nullptr;
  }
  Scene& scene = parent ? parent->GetGameObject().GetScene() : scenes.Active();
  GameObject* go = templates->BuildTemplate(ref, scene, parent);
  if (!go) return nullptr;
  // The pose is set before the object goes live, so its first callbacks see it.
  if (pose) {
    go->GetTransform().SetPosition(pose->position);
    go->GetTransform().SetRotation(pose->rotation);
  }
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
