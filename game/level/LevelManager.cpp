/*
 * Builds the level that level_no names and dresses it. Start restores the stored number, and
 * UpdateLevel tears the old level down before building again; both go through StartLevel, which
 * queues the sky and the stage placement with short delays, or raises isAchievement when the
 * number has no template. The score stage is created apart from the levels and moved for each one,
 * because its depth comes from StackController. For the score, SetTargetScoreHandPosition picks
 * the goal, Update moves the hand while isScoreHand_move is set, and ShowWinFx adds the effects.
 */
#include "game/level/LevelManager.h"

#include <cstdlib>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Saturating.h"
#include "engine/core/TemplateSource.h"
#include "engine/device/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/components/RenderSettings.h"
#include "engine/render/components/TextMesh.h"
#include "engine/sdk/Analytics.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/Tags.h"
#include "game/level/ScoreBlockAnimation.h"
#include "game/run/CameraFollowPlayer.h"
#include "game/run/StackController.h"
#include "game/screens/SoundManager.h"
#include "game/screens/UIManager.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {
constexpr const char* kLevelPrefix = "Level";
constexpr const char* kBlockPrefix = "Block_";
constexpr float kAchievementDelay = 0.01f;
constexpr float kStageDelay = 1.1f;
constexpr float kSkyboxDelay = 0.01f;
constexpr float kRateUsDelay = 1.f;
constexpr float kHandAboveBlock = 1.2f;
constexpr int kWinVibrationMs = 30;
}  // namespace

void LevelManager::Reflect(engine::TypeBuilder<LevelManager>& t) {
  t.FIELD(level_no).FIELD(current_level).FIELD(levelText).FIELD(isAchievement)
      .FIELD(score_stage_template).FIELD(stage).FIELD(HighScoreText).FIELD(scoreHand)
      .FIELD(scoreTargetPosition).FIELD(isScoreHand_move).FIELD(confettiFxLeft).FIELD(confettiFxRight);
  t.Instance(&Instance);
  t.METHOD(StartLevel).METHOD(UpdateLevel).METHOD(IncreaseLevelNo).METHOD(saveLevelNo)
      .METHOD(UpdateLevelNoText).METHOD(ShowAchievement).METHOD(ReplayButtonAchievement)
      .METHOD(DestroyCurrentLevel).METHOD(ChangeSkybox).METHOD(InstantiateScoreStage)
      .METHOD(SetStagePosition).METHOD(ResetScoreHandPosition).METHOD(SetTargetScoreHandPosition)
      .METHOD(ShowWinFx).METHOD(ScoreHandAnimation).METHOD(HideStage);
}

// Every fifth level up to 20, then every tenth up to 50. StartLevel asks with the level it is
// building, so the prompt for 5 comes one second after level 5 is built.
bool LevelManager::IsRateUsLevel(int level) {
  switch (level) {
    case 5: case 10: case 15: case 20: case 30: case 40: case 50: return true;
    default: return false;
  }
}

std::string LevelManager::SkyFor(const std::string& tag, int oneOrTwo) {
  const std::string digit = std::to_string(oneOrTwo);
  if (tag == Tags::kPlatformGreen) return "skybox_materials/purple_peach";
  if (tag == Tags::kPlatformRed || tag == Tags::kPlatformOrange) return "skybox_materials/skyblue_2";
  if (tag == Tags::kPlatformPink) return "skybox_materials/skyblue_" + digit;
  if (tag == Tags::kPlatformPurple || tag == Tags::kPlatformBlue || tag == Tags::kPlatformCyan ||
      tag == Tags::kPlatformSkyblue)
    return "skybox_materials/pink_" + digit;
  return {};
}

void LevelManager::Start() {
  Instance = this;
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  // Seeds the store on the first launch, so the read below finds a real level number.
  if (!prefs.HasKey(PrefKeys::kLevelNo)) prefs.SetInt(PrefKeys::kLevelNo, PrefKeys::kFirstLevel);
  level_no = prefs.GetInt(PrefKeys::kLevelNo);
  StartLevel(level_no);
  // InstantiateScoreStage reads isAchievement, which StartLevel settles, so the level has to be
  // started first.
  Invoke(&LevelManager::InstantiateScoreStage, 0.f);
}

void LevelManager::OnDestroy() {
  // If another LevelManager has already registered itself, its reference is left alone.
  if (Instance.Get() == this) Instance.Reset();
}

// --- Levels and themes --------------------------------------------------------

void LevelManager::StartLevel(int level) {
  engine::Engine& e = GetEngine();
  const std::string name = kLevelPrefix + std::to_string(level);
  // Running out of levels is detected here: there is no level count, only a template name such as
  // "Level12" that does not exist.
  if (!e.Get<engine::TemplateSource>().HasTemplate(name)) {
    Invoke(&LevelManager::ShowAchievement, kAchievementDelay);
    // Raised at once, ahead of the delayed panel: it makes SetStagePosition return early and
    // InstantiateScoreStage hide a new stage.
    isAchievement = true;
  } else {
    UIManager* ui = UIManager::Instance.Get();
    engine::PrefStore& prefs = e.Get<engine::PrefStore>();
    if (prefs.GetInt(PrefKeys::kAchievementShow) == 1 && ui) ui->HideAchievementPanel();
    current_level = e.Instantiate(engine::TemplateRef{name});
    // Replay clears isAchievement only after StartLevel returns; the delay lets SetStagePosition
    // see the cleared flag and show the stage.
    Invoke(&LevelManager::SetStagePosition, kStageDelay);
    Invoke(&LevelManager::ChangeSkybox, kSkyboxDelay);
    if (IsRateUsLevel(level) && prefs.GetInt(PrefKeys::kRateusStatus) == 0 && ui) {
      // Set now although the panel follows a second later, so the game already counts as having a
      // popup during the wait.
      ui->isPopup = true;
      ui->Invoke(&UIManager::ShowRateUsPanel, kRateUsDelay);
    }
  }
  // The label shows level_no, not the argument, so callers set level_no before they start a level.
  UpdateLevelNoText();
  levelUpEvent(level, kLevelPrefix);
}

void LevelManager::UpdateLevel() {
  // Must precede StartLevel, which overwrites current_level and with it this class's handle on the
  // old level. To move on, call IncreaseLevelNo first; it changes and stores the number but builds
  // nothing.
  DestroyCurrentLevel();
  StackController* stack = StackController::Instance.Get();
  if (stack) {
    stack->ResetHandPosition();
    stack->GetRainbowZPosition();
  }
  if (CameraFollowPlayer* cam = CameraFollowPlayer::Instance.Get()) cam->ResetCamera();
  StartLevel(level_no);
  UpdateLevelNoText();
  if (stack) stack->CheckTotalAmount();
}

void LevelManager::IncreaseLevelNo() {
  // At the largest int the number stays put instead of overflowing to a negative level.
  level_no = engine::SaturatingAdd(level_no, 1);
  saveLevelNo(level_no);
}

// Writes only the store; level_no is left as it is, so callers keep the two in step themselves.
void LevelManager::saveLevelNo(int level) {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  prefs.SetInt(PrefKeys::kLevelNo, level);
  prefs.Flush();
}

void LevelManager::UpdateLevelNoText() {
  if (levelText) levelText->text = "Lv." + std::to_string(level_no);
}

// The title and number form the event name: "Level" and 7 give "Level_7Completed". StartLevel
// sends it for a number without a template too.
void LevelManager::levelUpEvent(int levelNo, const std::string& title) {
  GetEngine().Get<engine::Analytics>().LogEvent(title + "_" + std::to_string(levelNo) + "Completed",
                                                "LevelNumber", levelNo);
}

void LevelManager::ShowAchievement() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->ShowAchievementPanel();
}

void LevelManager::ReplayButtonAchievement() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->HideAchievementPanel();
  // The first level is stored before it is built, so the next launch also begins there and not at
  // the number that had no template.
  level_no = PrefKeys::kFirstLevel;
  saveLevelNo(level_no);
  StartLevel(level_no);
  isAchievement = false;
}

void LevelManager::DestroyCurrentLevel() { GetEngine().Destroy(current_level.Get()); }

void LevelManager::ChangeSkybox() {
  engine::Engine& e = GetEngine();
  GameObject* platform = e.scenes.Find("platform");
  if (!platform) return;  // a level without a platform keeps the current sky
  // SkyFor takes 1 or 2, so Range has to exclude its upper bound. The digit is drawn for every
  // platform, even for tags whose sky does not use it.
  std::string sky = SkyFor(platform->Tag(), e.random.Range(1, 3));
  if (sky.empty()) return;
  // The material is checked before it is assigned, so a missing one leaves the present sky in
  // place rather than naming one that cannot be found.
  if (!e.Get<engine::ContentLibrary>().FindMaterial(sky)) {
    engine::Log::Error("sky material ", sky, " is missing; the sky stays");
    return;
  }
  if (engine::RenderSettings* rs = engine::RenderSettings::Active.Get()) rs->skybox = sky;
}

// --- Score stage ---------------------------------------------------------------

void LevelManager::InstantiateScoreStage() {
  engine::Engine& e = GetEngine();
  stage = e.Instantiate(score_stage_template);
  HighScoreText = e.scenes.FindWithTag(Tags::kHighScore);
  // With no level to play the stage is created hidden; SetStagePosition shows it once a replay has
  // cleared the flag.
  if (isAchievement && stage) stage->SetActive(false);
  SetStagePosition();
}

void LevelManager::SetStagePosition() {
  // Safe to reach by timer before a stage exists: it then does nothing.
  if (isAchievement || !stage) return;
  StackController* stack = StackController::Instance.Get();
  float depth = stack ? stack->GetRainbowZPosition() : 0.f;
  stage->SetActive(true);
  engine::Transform& st = stage->GetTransform();
  // Only depth follows the level: x is set to 0 and the stage keeps its height. A rainbow depth of
  // 120 puts it at z 121; without a StackController it lands at z 1.
  st.SetPosition({0, st.Position().y, depth + 1});
  scoreHand = GetEngine().scenes.FindWithTag(Tags::kMoneyHand);
  ResetScoreHandPosition();
}

// Undoes what a score display leaves behind: the hand returns to its parent's origin, its movement
// stops, the high-score mark is hidden and the hand's collider can touch blocks again.
void LevelManager::ResetScoreHandPosition() {
  if (scoreHand) scoreHand->GetTransform().SetLocalPosition({0, 0, 0});
  isScoreHand_move = false;
  if (HighScoreText)
    if (auto* text = HighScoreText->GetComponent<engine::TextMesh>()) text->SetEnabled(false);
  if (ScoreBlockAnimation* sba = ScoreBlockAnimation::Instance.Get()) sba->EnableScoreHandCollider();
}

GameObject* LevelManager::BlockFor(int amount) const {
  engine::Engine& e = GetEngine();
  // An exact match wins: amount 40 looks for "Block_40".
  if (GameObject* b = e.scenes.Find(kBlockPrefix + std::to_string(amount))) return b;
  // No block for this amount: aim at the nearest end of the tower.
  GameObject* best = nullptr;
  int bestValue = 0;
  for (GameObject* b : e.scenes.FindGameObjectsWithTag(Tags::kScoreBlock)) {
    // Tests that the name starts with the prefix; other objects sharing the tag have no number to
    // read.
    if (b->name.str().rfind(kBlockPrefix, 0) != 0) continue;
    int v = std::atoi(b->name.c_str() + std::char_traits<char>::length(kBlockPrefix));
    // A negative amount takes the lowest numbered block, any other the highest. With blocks from
    // -20 to 100, amount -50 gives Block_-20 and 500 gives Block_100. The first block found is
    // taken unconditionally, so the starting bestValue of 0 never competes; with no blocks the
    // result is null.
    bool better = amount < 0 ? (!best || v < bestValue) : (!best || v > bestValue);
    if (better) best = b, bestValue = v;
  }
  return best;
}

// Sets the goal without starting the movement, which waits for isScoreHand_move. A missing block
// or hand leaves the previous goal standing.
void LevelManager::SetTargetScoreHandPosition() {
  StackController* stack = StackController::Instance.Get();
  GameObject* block = BlockFor(stack ? stack->totalAmount : 0);
  if (!block || !scoreHand) return;
  Vec3 local = scoreHand->GetTransform().LocalPosition();
  // A block at height 6 gives a goal of 7.2. World height goes into the hand's local y, so the two
  // agree only while the hand's parent sits at height 0 without scale or rotation.
  scoreTargetPosition = {local.x, block->GetTransform().Position().y + kHandAboveBlock, local.z};
}

// With 6 units to go and a frame of 0.02 s the hand moves 0.12, then 0.1176 in the next frame;
// after a second a little over a third of the way is left.
void LevelManager::Update() {
  if (!isScoreHand_move || !scoreHand) return;
  engine::Transform& hand = scoreHand->GetTransform();
  // Covers the frame's fraction of the remaining distance: ever slower, never stopping.
  hand.SetLocalPosition(engine::Lerp(hand.LocalPosition(), scoreTargetPosition, GetEngine().clock.deltaTime));
}

void LevelManager::ShowWinFx() {
  engine::Engine& e = GetEngine();
  float handY = scoreHand ? scoreHand->GetTransform().LocalPosition().y : 0.f;
  float stageZ = stage ? stage->GetTransform().Position().z : 0.f;
  for (const engine::TemplateRef* fx : {&confettiFxLeft, &confettiFxRight}) {
    if (GameObject* c = e.Instantiate(*fx)) {
      engine::Transform& t = c->GetTransform();
      // Each effect keeps its template's x, so left and right stay apart, while height and depth
      // follow the hand and the stage.
      t.SetPosition({t.Position().x, handY - 0.5f, stageZ - 1});
    }
  }
  if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayFireworkMultiple();
  if (e.Get<engine::PrefStore>().GetInt(PrefKeys::kVibration) == 1)
    e.Get<engine::Device>().Vibrate(kWinVibrationMs);
  ScoreHandAnimation(true);
  StackController* stack = StackController::Instance.Get();
  if (stack && stack->isHighScore) {
    if (GameObject* block = BlockFor(stack->totalAmount); block && HighScoreText) {
      engine::Transform& mark = HighScoreText->GetTransform();
      Vec3 p = mark.Position();
      // The mark sits at the block's own height, without the offset the hand gets.
      mark.SetPosition({p.x, block->GetTransform().Position().y, p.z});
      if (auto* text = HighScoreText->GetComponent<engine::TextMesh>()) text->SetEnabled(true);
    }
    if (SoundManager* sm = SoundManager::Instance.Get()) sm->PlayHighScore();
    // Consumed here even if no block was found, so the same record is not celebrated twice.
    stack->isHighScore = false;
  }
}

void LevelManager::ScoreHandAnimation(bool flag) {
  if (scoreHand)
    if (auto* anim = scoreHand->GetComponent<engine::Animator>()) anim->SetBool("isAnim", flag);
}

// Lasts until the next SetStagePosition, which makes the stage active again.
void LevelManager::HideStage() {
  if (stage) stage->SetActive(false);
}

}  // namespace game
