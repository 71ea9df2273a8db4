#pragma once
// The booster manager of the game scene: the shield and magnet stocks, their
// buttons, marks and timer bars, spending a booster during a run and ending it,
// the get-booster panel that offers one for a rewarded video, and two more
// actions of the game screen: leaving to the home screen and restarting a level.
//
// The stocks live in the preference store ("total_shield", "total_magnet");
// `shieldCount` and `magnetCount` are copies refreshed from it. A booster is
// idle, then active (button unusable, mark shown, bar running) for its time in
// scaled seconds, so a paused game freezes it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

enum class BoosterType { shield = 0, magnet = 1 };

class GameplayManager : public engine::Component {
  ENGINE_COMPONENT(GameplayManager)
 public:
  static inline engine::Ref<GameplayManager> Instance;

  int shieldCount = 0;
  int magnetCount = 0;
  bool isShield = false;
  bool isMagnet = false;
  // Fixed durations, not scene settings.
  static constexpr float shieldTime = 4;
  static constexpr float magnetTime = 2;
  BoosterType boosterType = BoosterType::shield;
  engine::Ref<engine::GameObject> magnetFx;

  engine::Ref<engine::GameObject> shieldButton;
  engine::Ref<engine::GameObject> magnetButton;
  engine::Ref<engine::GameObject> shopButton;
  engine::Ref<engine::GameObject> shieldCountText;
  engine::Ref<engine::GameObject> magnetCountText;
  engine::Ref<engine::GameObject> shieldSprite;
  engine::Ref<engine::GameObject> magnetSprite;
  engine::Ref<engine::GameObject> shieldTimeBar;
  engine::Ref<engine::GameObject> magnetTimeBar;
  engine::Ref<engine::GameObject> getBoosterPanel;
  engine::Ref<engine::GameObject> shieldImage;
  engine::Ref<engine::GameObject> magnetImage;
  engine::TemplateRef magnetFxTemplate;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Refreshes both stocks from the store; during a run hides the shop button
  /// and the buttons of empty stocks.
  void CheckBoostersCount();
  void UseShieldBooster();
  void UseMagnetBooster();
  void DeactivateShield();
  void DeactivateMagnet();
  /// Shows or hides the shop, shield and magnet buttons.
  void SetBoostersButton(bool flag);
  /// Switches the colliders of the active obstacles (box, mesh or capsules).
  void SetObstacleCollider(bool flag);
  void AdjustMagnetSpritePosition();
  void StartShieldTimer();
  void StartMagnetTimer();

  // The get-booster panel.
  void EnableGetBoosterPanel(BoosterType type);
  void CloseGetBoosterPanel();
  void ShowBoosterRewardVideo();
  /// A booster video's reward: `booster` is "shield" or "magnet".
  void ClaimBoosterRewardVideo(const std::string& booster, int count);

  void IncreaseShieldCount(int count);
  void IncreaseMagnetCount(int count);

  void ExitGameplay();
  void RestartLevel();

  static void Reflect(engine::TypeBuilder<GameplayManager>& t);

 private:
  bool RunUnderway() const;
  /// Whether a booster can be spent now; if not, does what its button does
  /// instead (the get-booster panel for an empty stock, a toast before a run).
  bool ReadyToSpend(BoosterType type);
  /// Spends one from a stored stock, flushed; returns the value written.
  int SpendOne(const char* key);
  /// Adds to a stored stock, flushed; returns the value written.
  int AddToStock(const char* key, int count);
};

}  // namespace game
