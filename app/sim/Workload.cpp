/*
 * Builds a track of cones and machines, drives a holder along it frame by frame until it has
 * covered length L, and prints timings and counts as one JSON line. A small steering component
 * overwrites the stack controller's sideways input on each fixed step of the run, so the pointer
 * is needed only for the starting press. Setup and total time are taken from the same starting
 * point.
 */
#include "app/sim/Workload.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "game/Tags.h"
#include "game/run/CollisionDetection.h"
#include "game/run/StackController.h"

namespace app {

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr float kSweep = 1.55f;

double PeakRssMb() {
  // Linux reports the peak resident size here in kB, so 204800 becomes 200. The label is 6
  // characters long, and stod skips the blanks after it and stops at the unit. Where the file or
  // the entry is absent, the result is 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Steers the holder along x = 1.55·sin(π·t), t = 0.02·step, by setting the
// controller's accumulated steering before its own fixed step runs.
class SweepSteering : public engine::Component {
  ENGINE_COMPONENT(SweepSteering)
 public:
  engine::Ref<game::StackController> stack;
  long step = 0;
  void FixedUpdate() override {
    game::StackController* s = stack.Get();
    if (!s || !s->moveGlass) return;
    // Steps count only while the stack is moving, so the sweep begins at the centre. Step 25 gives
    // sin(π/2), the full 1.55, and a whole swing takes 100 steps, or 2 s.
    ++step;
    s->touchPosX = kSweep * std::sin(engine::kPi * 0.02f * static_cast<float>(step));
  }
  static void Reflect(engine::TypeBuilder<SweepSteering>&) {}
};

// The number of a layer the content names, or the default layer.
int Layer(engine::Engine& e, const char* name) {
  return std::max(0, e.Get<engine::PhysicsWorld>().Layers().Find(name));
}

// The object is returned still inactive: the caller adds any further components and then must
// activate it.
GameObject* Box(engine::Scene& scene, const std::string& name, const char* tag, Vec3 pos, Vec3 halfExtents,
                bool trigger, int layer) {
  // Built inactive, so physics first sees the collider with its real size.
  GameObject* go = scene.CreateGameObject(name);
  go->SetActive(false);
  go->SetTag(tag);
  go->GetTransform().SetPosition(pos);
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = halfExtents * 2.f;
  box->isTrigger = trigger;
  box->layer = layer;
  return go;
}

}  // namespace

// Only a reference to the options is kept, so they must outlive the Workload.
Workload::Workload(const DriverOptions& options) : options(options) {}
// Defined here, where HeadlessRuntime is a complete type, because the unique_ptr in the header
// sees only a forward declaration.
Workload::~Workload() = default;

bool Workload::Run(std::ostream& out) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const int M = options.workloadM, K = options.workloadK, L = options.workloadL;

  sim = std::make_unique<engine::HeadlessRuntime>(
      engine::HeadlessConfig{options.ContentRoots(), {}, options.screenWidth, options.screenHeight, false});
  engine::Engine& e = sim->GetEngine();
  engine::Scene& scene = e.scenes.Active();

  GameObject* steeringObject = scene.CreateGameObject("Steering");
  auto* steering = steeringObject->AddComponent<SweepSteering>();

  GameObject* holder = scene.CreateGameObject("Holder");
  // The holder stays inactive until its body, collider and controller are set up, so activation
  // finds the speed and templates in place.
  holder->SetActive(false);
  holder->GetTransform().SetPosition({0, 0, -5});
  auto* body = holder->AddComponent<engine::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* holderBox = holder->AddComponent<engine::BoxCollider>();
  holderBox->size = {0.8f, 1.f, 0.8f};
  holderBox->layer = Layer(e, "Holder");
  auto* stack = holder->AddComponent<game::StackController>();
  stack->movementSpeed = 10;
  stack->coneStackTemplate = {"ConeStack"};
  stack->emptyStackTemplate = {"EmptyStack"};
  steering->stack = stack;
  holder->SetActive(true);

  const int coneLayer = Layer(e, "Cone"), machineLayer = Layer(e, "CreamMachine");
  // The fixed start value and the unsigned wrap at 2^32 give the same cone positions on each run.
  uint32_t s = 12345;
  for (int i = 0; i < M; ++i) {
    s = 1664525u * s + 1013904223u;
    // Dividing by 2^32 scales s to between 0 and 1, which puts x between -1.5 and 1.5.
    float x = -1.5f + 3.f * static_cast<float>(s / 4294967296.0);
    // Each cone sits in the middle of its own L/M slot: with L 100 and M 4, at 12.5, 37.5, 62.5
    // and 87.5. With M 0 the loop body never runs, so nothing divides by zero.
    float z = (static_cast<float>(i) + 0.5f) * static_cast<float>(L) / static_cast<float>(M);
    Box(scene, "Cone" + std::to_string(i), game::Tags::kCone, {x, 0, z}, {0.25f, 0.35f, 0.25f}, false, coneLayer)->SetActive(true);
  }
  for (int k = 0; k < K; ++k) {
    float z = (static_cast<float>(k) + 0.5f) * static_cast<float>(L) / static_cast<float>(K);
    GameObject* m = Box(scene, "Machine" + std::to_string(k), game::Tags::kCreamMachine, {0, 0, z},
                        {1.5f, 1.f, 0.5f}, true, machineLayer);
    m->AddComponent<game::CollisionDetection>()->creamHatITemplate = {"CreamHat"};
    m->SetActive(true);
  }
  GameObject* rainbow = scene.CreateGameObject("Rainbow");
  rainbow->SetTag(game::Tags::kRainbowPlatform);
  // The platform lies 40 beyond the track, and the frame loop stops once the holder reaches L.
  rainbow->GetTransform().SetPosition({0, 0, static_cast<float>(L) + 40});

  // Start the run with a press in the lower half of the screen.
  sim->Input().PointerDown(static_cast<float>(options.screenWidth) / 2, static_cast<float>(options.screenHeight) / 4);
  sim->Input().PointerUp();
  const auto t1 = Clock::now();

  long frames = 0;
  // Twice the frames needed to go from z -5 to L at speed 10, plus 600, so a holder that stalls
  // cannot loop forever. L 100 gives 1260 + 600 = 1860.
  const long maxFrames = static_cast<long>((L + 5) / 10.0 * 60 * 2) + 600;
  while (holder->GetTransform().Position().z < static_cast<float>(L) && frames < maxFrames) {
    e.Frame(engine::HeadlessRuntime::kFrameTime);
    ++frames;
  }
  const auto t2 = Clock::now();

  // The wall time includes setup; subtract setup_seconds to get the time of the frame loop alone.
  nlohmann::json line = {
      {"M", M}, {"K", K}, {"L", L},
      {"simulated_seconds", e.clock.fixedTime},
      {"physics_steps", e.clock.fixedStepCount},
      {"frames", frames},
      {"wall_seconds", std::chrono::duration<double>(t2 - t0).count()},
      {"setup_seconds", std::chrono::duration<double>(t1 - t0).count()},
      {"stacked", stack->count},
      {"money", stack->totalAmount},
      {"money_minus_stacked", stack->totalAmount - stack->count},
      {"peak_rss_mb", PeakRssMb()},
  };
  out << line.dump() << std::endl;
  // False means the frame limit ended the loop before the holder reached L; the result line is
  // printed in both cases.
  return holder->GetTransform().Position().z >= static_cast<float>(L);
}

}  // namespace app
