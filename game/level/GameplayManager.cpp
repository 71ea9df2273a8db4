#include "game/level/GameplayManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Text.h"
#include "game/level/LevelManager.h"
#include "game/level/PrefKeys.h"
#include "game/run/StackController.h"
#include "game/screens/UIManager.h"

namespace game {

namespace {
constexpr int kTargetFrameRate = 60;

void ShowCount(engine::GameObject* holder, int value) {
  if (!holder) return;
  if (auto* text = holder->GetComponent<engine::Text>()) text->text = std::to_string(value);
}
}  // namespace

void GameplayManager::Reflect(engine::TypeBuilder<GameplayManager>& t) {
  t.FIELD(shieldCount).FIELD(magnetCount).FIELD(isShield).FIELD(isMagnet).FIELD(shieldTime)
      .FIELD(magnetTime).FIELD(shieldButton).FIELD(magnetButton).FIELD(shopButton)
      .FIELD(shieldCountText).FIELD(magnetCountText);
  t.Instance(&Instance);
  t.METHOD(CheckBoostersCount).METHOD(DeactivateShield).METHOD(DeactivateMagnet)
      .METHOD(SetBoostersButton).METHOD(RestartLevel);
}

void GameplayManager::Awake() { GetEngine().clock.targetFrameRate = kTargetFrameRate; }

void GameplayManager::Start() {
  Instance = this;
  engine::PrefStore& prefs = *GetEngine().prefs;
  for (const char* key : {PrefKeys::kTotalShield, PrefKeys::kTotalMagnet}) {
    if (prefs.HasKey(key)) continue;
    prefs.SetInt(key, PrefKeys::kFirstBoosterStock);
    prefs.Flush();
  }
  CheckBoostersCount();
}

void GameplayManager::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

void GameplayManager::CheckBoostersCount() {
  engine::PrefStore& prefs = *GetEngine().prefs;
  shieldCount = prefs.GetInt(PrefKeys::kTotalShield);
  magnetCount = prefs.GetInt(PrefKeys::kTotalMagnet);
  ShowCount(shieldCountText.Get(), shieldCount);
  ShowCount(magnetCountText.Get(), magnetCount);
  StackController* stack = StackController::Instance.Get();
  if (!stack || !stack->moveGlass) return;
  if (shopButton) shopButton->SetActive(false);
  if (shieldCount == 0 && shieldButton) shieldButton->SetActive(false);
  if (magnetCount == 0 && magnetButton) magnetButton->SetActive(false);
}

void GameplayManager::DeactivateShield() {
  // Ending an active shield (its stack outline, the obstacle colliders) comes
  // with the boosters; with none active there is nothing to end.
  isShield = false;
}

void GameplayManager::DeactivateMagnet() { isMagnet = false; }

void GameplayManager::SetBoostersButton(bool flag) {
  for (auto* button : {shopButton.Get(), shieldButton.Get(), magnetButton.Get()})
    if (button) button->SetActive(flag);
}

void GameplayManager::RestartLevel() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->CloseClaimPanel();
  if (LevelManager* lm = LevelManager::Instance.Get()) lm->UpdateLevel();
}

}  // namespace game
