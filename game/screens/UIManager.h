#pragma once
// The modal panels of the game scene and the shared flag `isPopup`, which says
// a modal panel is up (no run starts, the back key opens no exit panel). Holds
// the claim panel's buttons too.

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
  /// Store package identifier the rate link opens (a setting; see game/Settings).
  static std::string PackageName;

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
  engine::Color textFade{1, 1, 1, 0.7f};
  bool isExit = false;
  bool isSetting = false;
  bool isRateUs = false;
  bool isPopup = false;

  void Awake() override { Instance = this; }
  void OnDestroy() override {
    if (Instance.Get() == this) Instance.Reset();
  }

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
