#pragma once
// The shop of the game scene: packs of 3 or 5 shields or magnets bought with
// the balance, and 100 money for a rewarded video. The game is paused (time
// scale 0) while the shop is open; the shop button shows only between runs.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace game {

class ShopManager : public engine::Component {
  ENGINE_COMPONENT(ShopManager)
 public:
  static inline engine::Ref<ShopManager> Instance;

  engine::Ref<engine::GameObject> shopPanel;
  // The shop's two views: exactly one shows once the player has picked one.
  engine::Ref<engine::GameObject> boosterPanel;
  engine::Ref<engine::GameObject> moneyPanel;
  // Shown with the booster view, hidden with the money view.
  engine::Ref<engine::GameObject> boosterFrontBtn;
  engine::Ref<engine::GameObject> moneyBackBtn;
  engine::Ref<engine::Text> totalAmountText;

  void Start() override;
  void OnDestroy() override;

  void ShowShopPanel();
  void CloseShopPanel();
  void ShowBoosterPanel();
  void ShowMoneyPanel();

  void Unlock_3Magnets();
  void Unlock_5Magnets();
  void Unlock_3Shields();
  void Unlock_5Shields();

  /// Stores a new balance, flushed, and shows it in the shop.
  void UpdateTotalAmout(int amount);
  /// The video offer: asks for a rewarded video that pays 100 money.
  void ShopWatchVideo();

  static void Reflect(engine::TypeBuilder<ShopManager>& t);

 private:
  enum class Booster { shield, magnet };
  void Unlock(Booster booster, int amount, int price, const char* unlockedToast);
};

}  // namespace game
