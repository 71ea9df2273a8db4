/*
 * Opens and closes the modal panels and keeps the flags in step with them. Each opening raises the
 * shared flag, and the exit, settings and rate-us panels raise one of their own as well; the
 * matching close lowers them again. Update picks the panel to close from those flags, and asks the
 * panel objects only for the shop and the boosters. Steps that come later, such as showing a
 * button some seconds after its panel, go through Invoke.
 */
#include "game/screens/UIManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/input/InputState.h"
#include "engine/prefs/PrefStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/Settings.h"
#include "game/level/GameplayManager.h"
#include "game/level/ShopManager.h"
#include "game/run/StackController.h"
#include "game/screens/SoundManager.h"

namespace game {

using engine::GameObject;


namespace {
constexpr float kRateUsGrowTime = 1.f;
constexpr engine::Vec3 kRateUsClosedScale{0.2f, 0.2f, 1};
constexpr float kRateUsCloseDelay = 0.5f;
constexpr float kReplayButtonDelay = 2.f;
constexpr float kGetAmountDelay = 2.5f;
constexpr const char* kStoreLink = "market://details?id=";

// Scene references may be unset; such a panel or button is skipped while the flags still change.
void SetActive(const engine::Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Asks the whole hierarchy, so a panel switched on under an inactive parent does not count as
// showing.
bool Showing(const engine::Ref<GameObject>& go) { return go && go->ActiveInHierarchy(); }

void PlayClick() {
  if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayButtonClick();
}
}  // namespace

void UIManager::Reflect(engine::TypeBuilder<UIManager>& t) {
  t.FIELD(exitPanel).FIELD(settingPanel).FIELD(rateUsPanel).FIELD(acievementPanel).FIELD(replayButton)
      .FIELD(rateUsPopup).FIELD(claimPanel).FIELD(getAmountBtn).FIELD(claimVideoBtn).FIELD(restartBtn)
      .FIELD(frameRateText).FIELD(frameRateOn).FIELD(textFade).FIELD(isExit).FIELD(isSetting).FIELD(isRateUs).FIELD(isPopup);
  t.Instance(&Instance);
  t.METHOD(ShowExitPanel).METHOD(CloseExitPanel).METHOD(ShowSettingPanel).METHOD(CloseSettingPanel)
      .METHOD(ToggleFrameRate);
  t.METHOD(ShowRateUsPanel).METHOD(CloseRateUsPanel).METHOD(RateUsClick).METHOD(ShowAchievementPanel)
      .METHOD(ShowReplayButton).METHOD(HideAchievementPanel).METHOD(ShowClaimPanel)
      .METHOD(ShowGetAmountBtn).METHOD(FadeVideoClaimBtn).METHOD(CloseClaimPanel);
}

void UIManager::Awake() {
  Instance = this;
  showFrameRate = GameSettings::Of(GetEngine()).showFrameRate;
  SetActive(frameRateText, showFrameRate);
  SetActive(frameRateOn, showFrameRate);
}

// --- The back key ----------------------------------------------------------------

void UIManager::Update() {
  if (!GetEngine().Get<engine::InputState>().BackPressed()) return;
  ShopManager* shop = ShopManager::Instance.Get();
  GameplayManager* boosters = GameplayManager::Instance.Get();
  // One press takes at most one branch. With settings open, isSetting picks the second. With the
  // claim panel up only isPopup is set, so no branch fits and the press does nothing.
  if (isExit) {
    CloseExitPanel();
  } else if (isSetting) {
    CloseSettingPanel();
  } else if (isRateUs) {
    CloseRateUsPanel();
  } else if (shop && Showing(shop->shopPanel)) {
    shop->CloseShopPanel();
  } else if (boosters && Showing(boosters->getBoosterPanel)) {
    boosters->CloseGetBoosterPanel();
  } else if (!isExit && !isPopup) {
    ShowExitPanel();
  }
}

// --- Exit and settings -------------------------------------------------------------

void UIManager::ShowExitPanel() {
  isExit = true;
  isPopup = true;
  GetEngine().clock.timeScale = 0;
  SetActive(exitPanel, true);
}

void UIManager::CloseExitPanel() {
  isExit = false;
  isPopup = false;
  // Returns to normal speed outright; the scale in force before the panel opened is not
  // remembered.
  GetEngine().clock.timeScale = 1;
  SetActive(exitPanel, false);
}

void UIManager::ShowSettingPanel() {
  isSetting = true;
  isPopup = true;
  PlayClick();
  SetActive(settingPanel, true);
  GetEngine().clock.timeScale = 0;
}

void UIManager::CloseSettingPanel() {
  isSetting = false;
  isPopup = false;
  PlayClick();
  SetActive(settingPanel, false);
  GetEngine().clock.timeScale = 1;
}

void UIManager::ToggleFrameRate() {
  showFrameRate = !showFrameRate;
  // Written back to the settings because Awake of the next scene's manager reads them. Without a
  // settings object the switch still works for this scene.
  if (auto* settings = GetEngine().Find<GameSettings>()) settings->showFrameRate = showFrameRate;
  SetActive(frameRateText, showFrameRate);
  SetActive(frameRateOn, showFrameRate);
  PlayClick();
}

// --- Rate-us and achievement ----------------------------------------------------

void UIManager::ShowRateUsPanel() {
  isRateUs = true;
  isPopup = true;
  SetActive(rateUsPanel, true);
  if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayPopup();
  // Grows from whatever scale the popup has now, which after an earlier close is the small one set
  // in CloseRateUsPanel. Without a tween system the popup keeps that scale.
  if (rateUsPopup)
    if (auto* tweens = GetEngine().Find<engine::TweenSystem>())
      tweens->ScaleTo(rateUsPopup->GetTransform(), {1, 1, 1}, kRateUsGrowTime);
}

void UIManager::CloseRateUsPanel() {
  isRateUs = false;
  isPopup = false;
  // Shrinks the popup to a fifth of its width and height, so that the next opening has something
  // to grow from.
  if (rateUsPopup) rateUsPopup->GetTransform().SetLocalScale(kRateUsClosedScale);
  SetActive(rateUsPanel, false);
}

void UIManager::RateUsClick() {
  PlayClick();
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  prefs.SetInt(PrefKeys::kRateusStatus, 1);
  // Saved before the link opens, since the store may then push the game into the background.
  prefs.Flush();
  GetEngine().Get<engine::Device>().OpenURL(kStoreLink + GameSettings::Of(GetEngine()).packageName);
  // The panel stays up for half a second after the tap, and isRateUs and isPopup stay set until
  // then.
  Invoke(&UIManager::CloseRateUsPanel, kRateUsCloseDelay);
}

void UIManager::ShowAchievementPanel() {
  SetActive(acievementPanel, true);
  isPopup = true;
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  // The mark stays 1 in the saved file until HideAchievementPanel writes 0, so quitting with the
  // panel open leaves it at 1.
  prefs.SetInt(PrefKeys::kAchievementShow, 1);
  prefs.Flush();
  Invoke(&UIManager::ShowReplayButton, kReplayButtonDelay);
}

void UIManager::ShowReplayButton() { SetActive(replayButton, true); }

void UIManager::HideAchievementPanel() {
  SetActive(acievementPanel, false);
  isPopup = false;
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  prefs.SetInt(PrefKeys::kAchievementShow, 0);
  prefs.Flush();
  SetActive(replayButton, false);
}

// --- The claim panel -------------------------------------------------------------

void UIManager::ShowClaimPanel() {
  isPopup = true;
  SetActive(claimPanel, true);
  StackController* stack = StackController::Instance.Get();
  // With a stack of at least one, the get-amount button follows 2.5 seconds later. With none, or
  // no stack controller, restart is offered at once and the video button is disabled.
  if (stack && stack->count > 0) {
    Invoke(&UIManager::ShowGetAmountBtn, kGetAmountDelay);
  } else {
    SetActive(getAmountBtn, false);
    SetActive(restartBtn, true);
    FadeVideoClaimBtn();
  }
  if (stack) stack->CheckClaimAmount();
}

void UIManager::ShowGetAmountBtn() { SetActive(getAmountBtn, true); }

void UIManager::SetVideoButton(bool usable, engine::Color labelColor) {
  if (!claimVideoBtn) return;
  if (auto* b = claimVideoBtn->GetComponent<engine::Button>()) b->interactable = usable;
  // The argument true takes in labels on inactive children, so a hidden label has the right colour
  // when it appears.
  for (auto* label : claimVideoBtn->GetComponentsInChildren<engine::Text>(true)) label->color = labelColor;
}

void UIManager::FadeVideoClaimBtn() { SetVideoButton(false, textFade); }

// Puts back what ShowClaimPanel and FadeVideoClaimBtn changed, so the next claim starts from the
// same state: both buttons hidden, the video button usable with white labels.
void UIManager::CloseClaimPanel() {
  isPopup = false;
  SetActive(claimPanel, false);
  SetActive(getAmountBtn, false);
  SetActive(restartBtn, false);
  SetVideoButton(true, {1, 1, 1, 1});
  // Nothing in this class disables this button; it is made pressable again here for the next
  // claim.
  if (getAmountBtn)
    if (auto* b = getAmountBtn->GetComponent<engine::Button>()) b->interactable = true;
}

}  // namespace game
