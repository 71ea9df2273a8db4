#pragma once
// Which level is played: builds it from its template, keeps the level label,
// picks the sky from the level's platform colour, logs the level event, offers
// the rate-us prompt, and shows the all-levels-completed panel when the
// templates run out. Also places the score stage behind each level and moves
// its hand to the block of the run's money.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace game {

class LevelManager : public engine::Component {
  ENGINE_COMPONENT(LevelManager)
 public:
  static inline engine::Ref<LevelManager> Instance;

  int level_no = 0;
  engine::Ref<engine::GameObject> current_level;
  engine::Ref<engine::Text> levelText;
  bool isAchievement = false;
  engine::TemplateRef score_stage_template;
  engine::Ref<engine::GameObject> stage;
  engine::Ref<engine::GameObject> HighScoreText;
  engine::Ref<engine::GameObject> scoreHand;
  engine::Vec3 scoreTargetPosition{};
  bool isScoreHand_move = false;
  engine::TemplateRef confettiFxLeft;
  engine::TemplateRef confettiFxRight;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Levels and themes.
  void StartLevel(int level);
  void UpdateLevel();
  void IncreaseLevelNo();
  void saveLevelNo(int level);
  void UpdateLevelNoText();
  void levelUpEvent(int levelNo, const std::string& title);
  void ShowAchievement();
  void ReplayButtonAchievement();
  void DestroyCurrentLevel();
  void ChangeSkybox();

  // Score stage.
  void InstantiateScoreStage();
  void SetStagePosition();
  void ResetScoreHandPosition();
  void SetTargetScoreHandPosition();
  void ShowWinFx();
  void ScoreHandAnimation(bool flag);
  void HideStage();

  /// Levels after which the rate-us prompt is offered.
  static bool IsRateUsLevel(int level);
  /// The sky material for a platform tag, or empty for an unlisted tag.
  /// `oneOrTwo` is the random digit of the themes that have two skies.
  static std::string SkyFor(const std::string& platformTag, int oneOrTwo);

  static void Reflect(engine::TypeBuilder<LevelManager>& t);

 private:
  engine::GameObject* BlockFor(int amount) const;
};

}  // namespace game
