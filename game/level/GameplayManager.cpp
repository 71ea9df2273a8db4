/*
 * Runs the shield and magnet boosters of a level and the way out of it. The stock lives in
 * PrefStore; shieldCount and magnetCount mirror it for the labels and for the checks before
 * spending. A press goes through ReadyToSpend, which either refuses, opens the offer panel or lets
 * the booster start; starting it sets a flag, spends one and schedules the matching Deactivate
 * call. While the flag is up, Update only drains the time bar: the scheduled call, not the bar,
 * ends the effect.
 */
#include "game/level/GameplayManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Saturating.h"
#include "engine/device/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/Tags.h"
#include "game/level/LevelManager.h"
#include "game/run/StackController.h"
#include "game/screens/HomeManager.h"
#include "game/screens/UIManager.h"
#include "game/services/AdsManager.h"

namespace game {

using engine::GameObject;

namespace {
constexpr int kTargetFrameRate = 60;
constexpr int kHomeScene = 0;
constexpr float kPlayPulseDelay = 3.f;  // the Play button pulses again this long after a return
constexpr float kMarkRaised = 0.25f;   // the magnet mark above the shield mark
constexpr float kMarkLowered = -0.4f;  // the magnet mark alone
constexpr float kMagnetFxAhead = 3.f;  // the magnet effect sits this far ahead of the holder

void ShowCount(GameObject* holder, int value) {
  if (!holder) return;
  if (auto* text = holder->GetComponent<engine::Text>()) text->text = std::to_string(value);
}

void SetActive(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

void SetUsable(GameObject* button, bool usable) {
  if (!button) return;
  if (auto* b = button->GetComponent<engine::Button>()) b->interactable = usable;
}

// Null for a missing bar and for one without an Image, so RunDown and Refill need a single check.
engine::Image* BarImage(GameObject* bar) { return bar ? bar->GetComponent<engine::Image>() : nullptr; }

// Empties a timer bar by this frame's share of the booster's duration.
void RunDown(GameObject* bar, float deltaTime, float duration) {
  // With a duration of 5 seconds and frames of 1/60 second, each frame takes 1/300 off the bar, so
  // a full bar is empty after 300 frames.
  if (engine::Image* image = BarImage(bar)) image->fillAmount -= deltaTime / duration;
}

void Refill(GameObject* bar) {
  if (engine::Image* image = BarImage(bar)) image->fillAmount = 1;
}

// Switches each live component of type T on the object, where GetComponent would reach just one.
// Destroyed components may still be in the list and are passed over.
template <class T>
void SwitchAll(GameObject& go, bool on) {
  for (const auto& c : go.Components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyed()) t->SetEnabled(on);
}
}  // namespace

void GameplayManager::Reflect(engine::TypeBuilder<GameplayManager>& t) {
  t.FIELD(shieldCount).FIELD(magnetCount).FIELD(isShield).FIELD(isMagnet).FIELD(boosterType).FIELD(magnetFx)
      .FIELD(shieldButton).FIELD(magnetButton).FIELD(shopButton).FIELD(shieldCountText)
      .FIELD(magnetCountText).FIELD(shieldSprite).FIELD(magnetSprite).FIELD(shieldTimeBar)
      .FIELD(magnetTimeBar).FIELD(getBoosterPanel).FIELD(shieldImage).FIELD(magnetImage)
      .FIELD(magnetFxTemplate);
  t.Instance(&Instance);
  t.METHOD(CheckBoostersCount).METHOD(UseShieldBooster).METHOD(UseMagnetBooster)
      .METHOD(DeactivateShield).METHOD(DeactivateMagnet).METHOD(SetBoostersButton)
      .METHOD(SetObstacleCollider).METHOD(AdjustMagnetSpritePosition).METHOD(StartShieldTimer)
      .METHOD(StartMagnetTimer).METHOD(CloseGetBoosterPanel).METHOD(ShowBoosterRewardVideo)
      .METHOD(ClaimBoosterRewardVideo).METHOD(IncreaseShieldCount).METHOD(IncreaseMagnetCount)
      .METHOD(ExitGameplay).METHOD(RestartLevel);
}

void GameplayManager::Awake() {
  GetEngine().clock.targetFrameRate = kTargetFrameRate;
  // The home object survives the scene change, so its canvas has to be hidden from here;
  // ExitGameplay shows it again.
  if (HomeManager* home = HomeManager::Instance.Get()) home->DisableHomeUICanvas();
}

void GameplayManager::Start() {
  Instance = this;
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  for (const char* key : {PrefKeys::kTotalShield, PrefKeys::kTotalMagnet}) {
    // Tests for the key, not for a zero value: a player who has spent everything keeps an empty
    // stock instead of getting the first one again.
    if (prefs.HasKey(key)) continue;
    prefs.SetInt(key, PrefKeys::kFirstBoosterStock);
    prefs.Flush();
  }
  CheckBoostersCount();
}

void GameplayManager::OnDestroy() {
  // Clears the reference only while it still points here, so a newer manager that has already
  // registered itself is not wiped out.
  if (Instance.Get() == this) Instance.Reset();
}

void GameplayManager::Update() {
  if (isShield) StartShieldTimer();
  if (isMagnet) StartMagnetTimer();
}

bool GameplayManager::RunUnderway() const {
  const StackController* stack = StackController::Instance.Get();
  // With no stack in the scene the run counts as not underway.
  return stack && stack->moveGlass;
}

int GameplayManager::SpendOne(const char* key) { return AddToStock(key, -1); }

int GameplayManager::AddToStock(const char* key, int count) {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  // Adds with saturation: a stock at the integer limit stays there instead of wrapping round to a
  // negative number, which ReadyToSpend would refuse.
  const int value = engine::SaturatingAdd(prefs.GetInt(key), count);
  prefs.SetInt(key, value);
  // Written out at once, so a spent or earned booster is not lost if the game is closed soon
  // after.
  prefs.Flush();
  return value;
}

void GameplayManager::CheckBoostersCount() {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  shieldCount = prefs.GetInt(PrefKeys::kTotalShield);
  magnetCount = prefs.GetInt(PrefKeys::kTotalMagnet);
  ShowCount(shieldCountText.Get(), shieldCount);
  ShowCount(magnetCountText.Get(), magnetCount);
  // Between runs the button of an empty stock is left alone, since pressing it is what opens the
  // offer panel. During a run that offer is not made, so the button is hidden.
  if (!RunUnderway()) return;
  SetActive(shopButton.Get(), false);
  if (shieldCount == 0) SetActive(shieldButton.Get(), false);
  if (magnetCount == 0) SetActive(magnetButton.Get(), false);
}

// Decides from the mirrored counts, not the store, so CheckBoostersCount must have run before. The
// empty stock is tested ahead of the run: with 0 shields between runs the panel opens, with 2 the
// toast asks the player to wait, and during a run 0 is refused silently.
bool GameplayManager::ReadyToSpend(BoosterType type) {
  const bool shield = type == BoosterType::shield;
  const int count = shield ? shieldCount : magnetCount;
  if (count == 0) {
    // An empty stock offers one for a video, between runs only.
    if (!(shield ? isShield : isMagnet) && !RunUnderway()) {
      // Remembered for ShowBoosterRewardVideo, which asks for the video of this type.
      boosterType = type;
      EnableGetBoosterPanel(type);
    }
    return false;
  }
  if (count < 0) return false;
  if (!RunUnderway()) {
    const char* toast = shield ? "Please use shield once the game starts..!"
                               : "Please use magnet once the game starts..!";
    GetEngine().Get<engine::Device>().ShowToast(toast);
    return false;
  }
  return true;
}

void GameplayManager::UseShieldBooster() {
  if (!ReadyToSpend(BoosterType::shield)) return;
  SetObstacleCollider(false);
  SetActive(shieldSprite.Get(), true);
  SetUsable(shieldButton.Get(), false);
  isShield = true;
  // Must follow the flag: the magnet mark's height is worked out from both flags.
  AdjustMagnetSpritePosition();
  shieldCount = SpendOne(PrefKeys::kTotalShield);
  ShowCount(shieldCountText.Get(), shieldCount);
  if (StackController* stack = StackController::Instance.Get()) stack->ShowShieldEffect();
  Invoke(&GameplayManager::DeactivateShield, shieldTime);
}

void GameplayManager::UseMagnetBooster() {
  if (!ReadyToSpend(BoosterType::magnet)) return;
  SetActive(magnetSprite.Get(), true);
  SetUsable(magnetButton.Get(), false);
  isMagnet = true;
  AdjustMagnetSpritePosition();
  magnetCount = SpendOne(PrefKeys::kTotalMagnet);
  ShowCount(magnetCountText.Get(), magnetCount);
  if (StackController* stack = StackController::Instance.Get()) {
    engine::Transform& holder = stack->GetTransform();
    // Parented to the holder, so the effect travels with the stack; the reference is kept for
    // DeactivateMagnet to destroy it.
    magnetFx = GetEngine().Instantiate(magnetFxTemplate, holder.Position() + engine::Vec3{0, 0, kMagnetFxAhead},
                                       engine::Quat{}, &holder);
  }
  if (isMagnet) Invoke(&GameplayManager::DeactivateMagnet, magnetTime);
}

void GameplayManager::DeactivateShield() {
  isShield = false;
  SetObstacleCollider(true);
  SetActive(shieldSprite.Get(), false);
  SetUsable(shieldButton.Get(), true);
  Refill(shieldTimeBar.Get());
  // True when the shield just ended was the last one; with stock left the button stays and is
  // usable again.
  if (shieldCount == 0) SetActive(shieldButton.Get(), false);
  if (StackController* stack = StackController::Instance.Get()) stack->HideShieldEffect();
}

void GameplayManager::DeactivateMagnet() {
  isMagnet = false;
  SetActive(magnetSprite.Get(), false);
  SetUsable(magnetButton.Get(), true);
  Refill(magnetTimeBar.Get());
  if (magnetCount == 0) SetActive(magnetButton.Get(), false);
  // The reference is empty if the effect has already gone, for example along with its parent.
  if (GameObject* fx = magnetFx.Get()) GetEngine().Destroy(fx);
}

void GameplayManager::SetBoostersButton(bool flag) {
  for (GameObject* button : {shopButton.Get(), shieldButton.Get(), magnetButton.Get()}) SetActive(button, flag);
}

// The type of an obstacle's first collider decides what is switched: one box or mesh collider, but
// all the capsules, as an obstacle may be built from several. Other collider types are left as
// they are.
void GameplayManager::SetObstacleCollider(bool flag) {
  for (GameObject* obstacle : GetEngine().scenes.FindGameObjectsWithTag(Tags::kObstacle)) {
    const engine::Collider* first = obstacle->GetComponent<engine::Collider>();
    if (!first) continue;
    const std::string_view kind = first->TypeName();
    if (kind == engine::BoxCollider::kTypeName) {
      obstacle->GetComponent<engine::BoxCollider>()->SetEnabled(flag);
    } else if (kind == engine::MeshCollider::kTypeName) {
      obstacle->GetComponent<engine::MeshCollider>()->SetEnabled(flag);
    } else if (kind == engine::CapsuleCollider::kTypeName) {
      SwitchAll<engine::CapsuleCollider>(*obstacle, flag);
    }
  }
}

void GameplayManager::AdjustMagnetSpritePosition() {
  GameObject* mark = magnetSprite.Get();
  if (!mark) return;
  engine::Transform& t = mark->GetTransform();
  engine::Vec3 p = t.LocalPosition();
  // The magnet mark moves up only while both boosters run, to make room for the shield mark below
  // it.
  p.y = isShield && isMagnet ? kMarkRaised : kMarkLowered;
  t.SetLocalPosition(p);
}

void GameplayManager::StartShieldTimer() { RunDown(shieldTimeBar.Get(), GetEngine().clock.deltaTime, shieldTime); }

void GameplayManager::StartMagnetTimer() { RunDown(magnetTimeBar.Get(), GetEngine().clock.deltaTime, magnetTime); }

// --- The get-booster panel ----------------------------------------------------

void GameplayManager::EnableGetBoosterPanel(BoosterType type) {
  if (UIManager* ui = UIManager::Instance.Get()) ui->isPopup = true;
  SetActive(getBoosterPanel.Get(), true);
  // Both images are set each time, so the picture from an earlier offer of the other booster does
  // not linger.
  SetActive(magnetImage.Get(), type == BoosterType::magnet);
  SetActive(shieldImage.Get(), type == BoosterType::shield);
}

void GameplayManager::CloseGetBoosterPanel() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->isPopup = false;
  SetActive(getBoosterPanel.Get(), false);
}

void GameplayManager::ShowBoosterRewardVideo() {
  if (AdsManager* ads = AdsManager::instance.Get())
    ads->UserChoseToWatchAd(boosterType == BoosterType::magnet ? "MAGNET" : "SHIELD");
}

void GameplayManager::ClaimBoosterRewardVideo(const std::string& booster, int count) {
  if (booster == "shield") IncreaseShieldCount(count);
  else if (booster == "magnet") IncreaseMagnetCount(count);
  GetEngine().Get<engine::Device>().ShowToast("You earned 1 " + booster);
}

void GameplayManager::IncreaseShieldCount(int count) {
  // The store is changed first and the field takes the value it returns, which keeps the two equal
  // even when the addition saturates.
  shieldCount = AddToStock(PrefKeys::kTotalShield, count);
  ShowCount(shieldCountText.Get(), shieldCount);
}

void GameplayManager::IncreaseMagnetCount(int count) {
  magnetCount = AddToStock(PrefKeys::kTotalMagnet, count);
  ShowCount(magnetCountText.Get(), magnetCount);
}

// --- Leaving and restarting ------------------------------------------------------

void GameplayManager::ExitGameplay() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->CloseExitPanel();
  GetEngine().scenes.LoadScene(kHomeScene);
  if (HomeManager* home = HomeManager::Instance.Get()) {
    home->isHomeScene = true;
    home->EnableHomeUICanvas();
    home->FadeInBgMusic();
    // The home object outlives this scene, so the call is its own.
    home->Invoke(&HomeManager::AnimatePlayButton, kPlayPulseDelay);
  }
}

void GameplayManager::RestartLevel() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->CloseClaimPanel();
  if (LevelManager* lm = LevelManager::Instance.Get()) lm->UpdateLevel();
}

}  // namespace game
