/*
 * Sells booster packs against the stored balance. The four Unlock_ methods only supply pack, price
 * and toast to Unlock, which checks the balance, has GameplayManager add the boosters and then
 * stores the reduced balance through UpdateTotalAmout. Opening and closing the panel also switch
 * the popup flag and the time scale, so ShowShopPanel and CloseShopPanel belong together as a
 * pair.
 */
#include "game/level/ShopManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Saturating.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/level/GameplayManager.h"
#include "game/run/StackController.h"
#include "game/screens/UIManager.h"
#include "game/services/AdsManager.h"

namespace game {

namespace {
constexpr int kSmallPack = 3, kSmallPackPrice = 250;
constexpr int kBigPack = 5, kBigPackPrice = 450;

// Panels and buttons are scene references that may be unset; a null one is skipped.
void SetActive(engine::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

void ShopManager::Reflect(engine::TypeBuilder<ShopManager>& t) {
  t.FIELD(shopPanel).FIELD(boosterPanel).FIELD(moneyPanel).FIELD(boosterFrontBtn)
      .FIELD(moneyBackBtn).FIELD(totalAmountText);
  t.Instance(&Instance);
  t.METHOD(ShowShopPanel).METHOD(CloseShopPanel).METHOD(ShowBoosterPanel).METHOD(ShowMoneyPanel)
      .METHOD(Unlock_3Magnets).METHOD(Unlock_5Magnets).METHOD(Unlock_3Shields)
      .METHOD(Unlock_5Shields).METHOD(UpdateTotalAmout).METHOD(ShopWatchVideo);
}

// Registered in Start, so another component's Awake cannot count on finding the shop yet.
void ShopManager::Start() { Instance = this; }

void ShopManager::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

void ShopManager::ShowShopPanel() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->isPopup = true;
  SetActive(shopPanel.Get(), true);
  // The balance is read from the store at each opening, so money earned since the last visit
  // shows.
  if (totalAmountText)
    totalAmountText->text =
        std::to_string(GetEngine().Get<engine::PrefStore>().GetInt(PrefKeys::kTotalMoney));
  // Stops motion, physics, booster timers and delayed calls of the whole game.
  GetEngine().clock.timeScale = 0;
}

void ShopManager::CloseShopPanel() {
  if (UIManager* ui = UIManager::Instance.Get()) ui->isPopup = false;
  SetActive(shopPanel.Get(), false);
  if (StackController* stack = StackController::Instance.Get()) stack->CheckTotalAmount();
  // Sets normal speed outright rather than restoring the speed found at opening.
  GetEngine().clock.timeScale = 1;
}

void ShopManager::ShowBoosterPanel() {
  SetActive(boosterPanel.Get(), true);
  SetActive(moneyPanel.Get(), false);
  SetActive(boosterFrontBtn.Get(), true);
  SetActive(moneyBackBtn.Get(), true);
}

void ShopManager::ShowMoneyPanel() {
  SetActive(moneyPanel.Get(), true);
  SetActive(boosterPanel.Get(), false);
  SetActive(boosterFrontBtn.Get(), false);
  SetActive(moneyBackBtn.Get(), false);
}

void ShopManager::Unlock_3Magnets() { Unlock(Booster::magnet, kSmallPack, kSmallPackPrice, "3 Magnets unlocked..!!"); }
void ShopManager::Unlock_5Magnets() { Unlock(Booster::magnet, kBigPack, kBigPackPrice, "5 Magnets unlocked..!!"); }
void ShopManager::Unlock_3Shields() { Unlock(Booster::shield, kSmallPack, kSmallPackPrice, "3 Shields unlocked..!!"); }
void ShopManager::Unlock_5Shields() { Unlock(Booster::shield, kBigPack, kBigPackPrice, "5 Shields unlocked..!!"); }

void ShopManager::Unlock(Booster booster, int amount, int price, const char* unlockedToast) {
  engine::Engine& e = GetEngine();
  const int balance = e.Get<engine::PrefStore>().GetInt(PrefKeys::kTotalMoney);
  // A balance equal to the price is enough: 250 buys a small pack and leaves 0, while 249 gets the
  // toast and changes nothing.
  if (balance < price) {
    e.Get<engine::Device>().ShowToast("Insufficient amount to unlock this item..!");
    return;
  }
  GameplayManager* gm = GameplayManager::Instance.Get();
  if (!gm) {
    // Without the booster manager the pack could not be stored: keep the money.
    engine::Log::Error("shop: no booster manager; nothing bought");
    return;
  }
  // The boosters are added before the money is taken, so an interruption between the two steps
  // cannot leave the player charged without the pack.
  if (booster == Booster::shield) gm->IncreaseShieldCount(amount);
  else gm->IncreaseMagnetCount(amount);
  // Works from the balance read at the top, so nothing in between may change the stored money, or
  // that change would be overwritten. From 300, a small pack leaves 50.
  UpdateTotalAmout(engine::SaturatingSub(balance, price));
  e.Get<engine::Device>().ShowToast(unlockedToast);
}

// The argument is the whole new balance, not a difference to apply.
void ShopManager::UpdateTotalAmout(int amount) {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  prefs.SetInt(PrefKeys::kTotalMoney, amount);
  prefs.Flush();
  if (totalAmountText) totalAmountText->text = std::to_string(amount);
}

void ShopManager::ShopWatchVideo() {
  // Only asks for the video; the balance is not touched here, and without an AdsManager the button
  // does nothing.
  if (AdsManager* ads = AdsManager::instance.Get()) ads->UserChoseToWatchAd("COINS_100");
}

}  // namespace game
