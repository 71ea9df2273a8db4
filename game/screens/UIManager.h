#pragma once
// The modal panels of the game scene and the shared flag `isPopup`, which says
// a modal panel is up (no run starts, the back key opens no exit panel). Holds
// the claim panel's buttons too.
//
// The back key closes the topmost panel, in this order: exit, settings, rate-us,
// the shop, the get-booster panel; with none of those and no modal panel up it
// opens the exit panel. The claim and achievement panels ignore it. The exit
// and settings panels pause the game (time scale 0); rate-us and achievement
// do not. `isPopup` is one flag, not a count: whoever closes a panel clears it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class UIManager : public engine::Component {
  ENGINE_COMPONENT(UIManager)
 public:
  static inline engine::Ref<UIManager> Instance;

  engine::Ref<engine::GameObject> exitPanel;
  engine::Ref<engine::GameObject> settingPanel;
  engine::Ref<engine::GameObject> rateUsPanel;
  engine::Ref<engine::GameObject> acievementPanel;
  engine::Ref<engine::GameObject> replayButton;
  engine::Ref<engine::GameObject> rateUsPopup;
  engine::Ref<engine::GameObject> claimPanel;
  engine::Ref<engine::GameObject> getAmountBtn;
  engine::Ref<engine::GameObject> claimVideoBtn;
  engine::Ref<engine::GameObject> restartBtn;
  // The frame-rate text and the switch's mark on the settings panel.
  engine::Ref<engine::GameObject> frameRateText;
  engine::Ref<engine::GameObject> frameRateOn;
  engine::Color textFade{1, 1, 1, 0.7f};
  bool isExit = false;
  bool isSetting = false;
  bool isRateUs = false;
  bool isPopup = false;
  /// Whether the frame-rate text shows: from the game's settings at Awake; the
  /// switch changes both (so the next scene starts the same way).
  bool showFrameRate = false;

  void Awake() override;
  /// The back key: closes the topmost panel, or opens the exit panel.
  void Update() override;
  void OnDestroy() override {
    if (Instance.Get() == this) Instance.Reset();
  }

  // Exit and settings panels; both pause the game while open.
  void ShowExitPanel();
  void CloseExitPanel();
  void ShowSettingPanel();
  void CloseSettingPanel();
  /// The settings switch of the frame-rate text; clicks like the other switches.
  void ToggleFrameRate();

  // Rate-us and achievement panels.
  void ShowRateUsPanel();
  void CloseRateUsPanel();
  void RateUsClick();
  void ShowAchievementPanel();
  void ShowReplayButton();
  void HideAchievementPanel();

  // The claim panel.
  void ShowClaimPanel();
  void ShowGetAmountBtn();
  void FadeVideoClaimBtn();
  void CloseClaimPanel();

  static void Reflect(engine::TypeBuilder<UIManager>& t);

 private:
  void SetVideoButton(bool usable, engine::Color labelColor);
};

}  // namespace game
