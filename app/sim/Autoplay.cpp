#include "app/sim/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "game/PrefKeys.h"
#include "game/Tags.h"
#include "game/level/LevelManager.h"
#include "game/run/StackController.h"
#include "game/screens/UIManager.h"

namespace app {

namespace {
constexpr float kLaneLimit = 1.5f;
constexpr float kConeHalfWidth = 0.5f;   // a stacked cone's half width plus a margin
constexpr float kLookAhead = 14.f;       // how far past the front cone the policy looks
constexpr int kMaxFrames = 60 * 240;

struct Span {
  float lo, hi;
};

// The x range a hazard blocks for the stack's line of cones.
Span Blocked(engine::GameObject& go) {
  float half = 0.5f;
  if (auto* box = go.GetComponent<engine::BoxCollider>()) half = box->size.x * 0.5f * go.GetTransform().LossyScale().x;
  float x = go.GetTransform().Position().x;
  return {x - half - kConeHalfWidth, x + half + kConeHalfWidth};
}
}  // namespace

float Autoplay::ChooseLane() {
  engine::Engine& e = runtime.GetEngine();
  game::StackController* stack = game::StackController::Instance.Get();
  if (!stack) return 0;
  const float back = stack->GetTransform().Position().z - 1.f;
  const float front = back + 1.f + 0.62f * static_cast<float>(std::max(0, stack->count - 1));
  const float x = stack->GetTransform().Position().x;

  // Hazards alongside the stack or just ahead of it block their lanes.
  std::vector<Span> blocked;
  for (const char* tag : {game::Tags::kObstacle, game::Tags::kPathCut})
    for (engine::GameObject* h : e.scenes.FindGameObjectsWithTag(tag)) {
      float z = h->GetTransform().Position().z;
      if (z > back && z < front + 6.f) blocked.push_back(Blocked(*h));
    }
  auto free = [&](float at) {
    for (const Span& s : blocked)
      if (at > s.lo && at < s.hi) return false;
    return at >= -kLaneLimit && at <= kLaneLimit;
  };
  auto reachable = [&](float to) {
    // The stack moves sideways as one line: it must not sweep through a hazard beside it.
    float lo = std::min(x, to), hi = std::max(x, to);
    for (const Span& s : blocked)
      if (s.hi > lo && s.lo < hi) return false;
    return true;
  };

  // The nearest loose cone ahead that can be reached.
  float best = x, bestZ = 1e9f;
  for (engine::GameObject* c : e.scenes.FindGameObjectsWithTag(game::Tags::kCone)) {
    float z = c->GetTransform().Position().z;
    if (z < front || z > front + kLookAhead || z >= bestZ) continue;
    engine::Transform* parent = c->GetTransform().Parent();
    bool stacked = parent && ((stack->coneStack && parent == &stack->coneStack->GetTransform()) ||
                              (stack->emptyStack && parent == &stack->emptyStack->GetTransform()));
    if (stacked) continue;  // on the stack, or knocked off behind it
    float cx = std::clamp(c->GetTransform().Position().x, -kLaneLimit, kLaneLimit);
    if (!free(cx) || !reachable(cx)) continue;
    best = cx;
    bestZ = z;
  }
  if (free(best)) return best;
  // Out of a blocked lane: the nearest free x.
  for (float d = 0; d <= 3.2f; d += 0.05f) {
    if (free(x + d)) return x + d;
    if (free(x - d)) return x - d;
  }
  return x;
}

void Autoplay::SteerToward(float target) {
  game::StackController* stack = game::StackController::Instance.Get();
  if (!stack) return;
  // The axis turns pointer pixels into steering; pick the move that closes the
  // gap over a few frames, limited like a quick thumb.
  engine::InputState& in = runtime.Input();
  float error = target - stack->touchPosX;
  float perPixel = engine::InputState::kReferenceWidth / static_cast<float>(in.ScreenWidth()) *
                   engine::InputState::kAxisSensitivity * stack->controlSpeed * 0.02f;
  float dx = std::clamp(error / perPixel / 3.f, -40.f, 40.f);
  pointerX = std::clamp(pointerX + dx, 0.f, static_cast<float>(in.ScreenWidth()));
  in.PointerMove(pointerX, static_cast<float>(in.ScreenHeight()) * 0.3f);
}

int Autoplay::LevelCount(const engine::TemplateSource& templates) {
  int n = 0;
  while (templates.HasTemplate("Level" + std::to_string(n + 1))) ++n;
  return n;
}

bool Autoplay::Run(std::ostream& out) {
  engine::Engine& e = runtime.GetEngine();
  e.Get<engine::PrefStore>().SetInt(game::PrefKeys::kLevelNo, level);
  e.Get<engine::PrefStore>().SetInt(game::PrefKeys::kSound, 1);
  e.Get<engine::PrefStore>().SetInt(game::PrefKeys::kVibration, 1);
  e.Get<engine::PrefStore>().SetInt(game::PrefKeys::kInitialValue, 1);
  // The rate-us prompt would hold the start; the bot has answered it.
  e.Get<engine::PrefStore>().SetInt(game::PrefKeys::kRateusStatus, 1);
  if (!runtime.GetRuntime().LoadScene(1)) return false;
  runtime.Frames(90);  // the level is built and the stage placed

  engine::InputState& in = runtime.Input();
  pointerX = static_cast<float>(in.ScreenWidth()) / 2;
  in.PointerDown(pointerX, static_cast<float>(in.ScreenHeight()) * 0.3f);
  game::StackController* stack = game::StackController::Instance.Get();
  game::LevelManager* lm = game::LevelManager::Instance.Get();
  if (!stack || !lm) return false;

  int frames = 0;
  runtime.Frames(1);
  while (stack->moveGlass && frames++ < kMaxFrames) {
    SteerToward(ChooseLane());
    runtime.Frames(1);
  }
  in.PointerUp();
  const int count = stack->count;
  const int amount = stack->totalAmount;
  const int before = e.Get<engine::PrefStore>().GetInt(game::PrefKeys::kTotalMoney);

  // Wait for the claim panel, then take the plain claim or restart.
  game::UIManager* ui = game::UIManager::Instance.Get();
  auto active = [](const engine::Ref<engine::GameObject>& go) { return go && go->ActiveInHierarchy(); };
  for (int f = 0; f < 60 * 20 && ui && !(active(ui->getAmountBtn) || active(ui->restartBtn)); ++f) runtime.Frames(1);
  bool claimed = false;
  if (ui && active(ui->getAmountBtn)) {
    if (auto* b = ui->getAmountBtn->GetComponent<engine::Button>()) b->Click();
    claimed = true;
  } else if (ui && active(ui->restartBtn)) {
    if (auto* b = ui->restartBtn->GetComponent<engine::Button>()) b->Click();
  }
  runtime.Frames(60 * 3);

  const int after = e.Get<engine::PrefStore>().GetInt(game::PrefKeys::kTotalMoney);
  nlohmann::json line = {{"level", level},
                         {"count", count},
                         {"totalAmount", amount},
                         {"claimed", claimed ? after - before : 0},
                         {"balance", after},
                         {"level_no", lm->level_no},
                         {"nextLevelBuilt", static_cast<bool>(lm->current_level) && lm->level_no == level + (count > 0 ? 1 : 0)},
                         {"allLevelsCompleted", lm->isAchievement},
                         {"saved", e.Get<engine::PrefStore>().SaveError().empty()}};
  out << line.dump() << std::endl;
  return frames < kMaxFrames;
}

}  // namespace app
