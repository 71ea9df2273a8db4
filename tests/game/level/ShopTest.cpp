// The shop: packs bought with the balance, refusals, the two views, the video
// offer and the pause while it is open.

#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "tests/support/GameWorld.h"

using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

// Opens the shop on a chosen balance, presses its buttons and checks what the player and the prefs
// end up with. Boot leaves the shop open and the toast list empty, so each test starts from the
// open panel and sees only its own toasts. Purchases go through real button presses by scene path;
// the balance is then compared in the prefs, in the shop's total and, once the shop is closed, in
// the top bar.
constexpr const char* kInsufficient = "Insufficient amount to unlock this item..!";
// Ends in a slash so that a button's name can be appended directly.
constexpr const char* kOffers = "/Canvas/ShopPanel/Box/BoosterPanel/";

class ShopTest : public ::testing::Test {
 protected:
  GameWorld world;
  void Boot(int balance) {
    world.Level(1, LevelBuilder().Rainbow(200));
    world.BootFresh();
    // The balance goes in after the fresh boot and before the frames that let the game settle.
    world.Prefs().SetInt("TotalMoney", balance);
    world.Frames(80);
    ASSERT_TRUE(world.Click("/Canvas/Boosters/ShopButton"));
    world.Toasts();
  }
  std::string Text(const std::string& path) { return world.Find(path)->GetComponent<engine::Text>()->text; }
};

// One purchase case. The last three fields are totals after the presses, not gains: a fresh store
// starts with 2 shields and 2 magnets.
struct Purchase {
  const char* name;
  int balance;
  std::vector<const char*> offers;  // buttons under the booster view, in order
  std::vector<std::string> toasts;
  int balanceAfter, shields, magnets;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the struct's
// raw bytes.
void PrintTo(const Purchase& p, std::ostream* os) { *os << p.name; }

class ShopPurchaseTest : public ShopTest, public ::testing::WithParamInterface<Purchase> {};

TEST_P(ShopPurchaseTest, PacksCostTheirPriceOrAreRefused) {
  const Purchase& p = GetParam();
  Boot(p.balance);
  EXPECT_EQ(Text("/Canvas/ShopPanel/Box/Total/Value"), std::to_string(p.balance));
  // A refused purchase is still a press that lands, so Click must succeed here in either case.
  for (const char* offer : p.offers) ASSERT_TRUE(world.Click(std::string(kOffers) + offer)) << offer;
  EXPECT_EQ(world.Toasts(), p.toasts);
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), p.balanceAfter);
  EXPECT_EQ(Text("/Canvas/ShopPanel/Box/Total/Value"), std::to_string(p.balanceAfter));
  EXPECT_EQ(world.Prefs().GetInt("total_shield"), p.shields);
  EXPECT_EQ(world.Prefs().GetInt("total_magnet"), p.magnets);
}

// A pack of three costs 250 and a pack of five 450. A balance of exactly 250 is enough, 249 buys
// nothing, and 700 covers both magnet packs: 700 - 450 - 250 = 0, with 2 + 5 + 3 = 10 magnets.
INSTANTIATE_TEST_SUITE_P(
    Shop, ShopPurchaseTest,
    ::testing::Values(
        Purchase{"ThreePackAt250", 250, {"Unlock3Shields"}, {"3 Shields unlocked..!!"}, 0, 5, 2},
        Purchase{"FivePackAt250", 250, {"Unlock5Shields"}, {kInsufficient}, 250, 2, 2},
        Purchase{"NothingAt249",
                 249,
                 {"Unlock3Shields", "Unlock5Shields", "Unlock3Magnets", "Unlock5Magnets"},
                 {kInsufficient, kInsufficient, kInsufficient, kInsufficient},
                 249, 2, 2},
        Purchase{"FiveThenThreeAt700",
                 700,
                 {"Unlock5Magnets", "Unlock3Magnets"},
                 {"5 Magnets unlocked..!!", "3 Magnets unlocked..!!"},
                 0, 2, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopTest, OpenShopPausesTheGameAndBlocksTheRun) {
  Boot(0);
  EXPECT_TRUE(world.Shown("/Canvas/ShopPanel"));
  EXPECT_EQ(world.Engine().clock.timeScale, 0);
  EXPECT_TRUE(world.Ui().isPopup);
  // With the shop open the run must not start, so the glass stays put.
  world.StartRun();
  EXPECT_FALSE(world.Stack().moveGlass);

  ASSERT_TRUE(world.Click("/Canvas/ShopPanel/Box/CloseButton"));
  EXPECT_FALSE(world.Shown("/Canvas/ShopPanel"));
  EXPECT_EQ(world.Engine().clock.timeScale, 1);
  EXPECT_FALSE(world.Ui().isPopup);
}

TEST_F(ShopTest, BoughtShieldsShowOnTheGameScreenAtOnce) {
  Boot(300);
  world.Prefs().SetInt("total_shield", 0);
  // Makes the game screen take up the count just zeroed in the prefs; starting from 0, the pack
  // must show 3.
  world.Boosters().CheckBoostersCount();
  ASSERT_EQ(Text("/Canvas/Boosters/ShieldButton/Count"), "0");
  ASSERT_TRUE(world.Click(std::string(kOffers) + "Unlock3Shields"));
  EXPECT_EQ(Text("/Canvas/Boosters/ShieldButton/Count"), "3");
  EXPECT_EQ(world.Boosters().shieldCount, 3);
}

TEST_F(ShopTest, TheViewsSwitchWithTheirButtons) {
  Boot(0);
  const std::string box = "/Canvas/ShopPanel/Box/";
  auto views = [&] {
    return std::vector<bool>{world.Shown(box + "BoosterPanel"), world.Shown(box + "MoneyPanel"),
                             world.Shown(box + "FreeMoneyButton"), world.Shown(box + "CloseButton")};
  };
  EXPECT_EQ(views(), (std::vector<bool>{true, false, true, true}));
  ASSERT_TRUE(world.Click(box + "FreeMoneyButton"));
  // The money view hides the close button and its own opener, leaving BackButton as the way back
  // to the boosters.
  EXPECT_EQ(views(), (std::vector<bool>{false, true, false, false}));
  ASSERT_TRUE(world.Click(box + "MoneyPanel/BackButton"));
  EXPECT_EQ(views(), (std::vector<bool>{true, false, true, true}));
}

TEST_F(ShopTest, AMoneyRewardShowsInTheShopAtOnceAndOnTheGameScreenAfterClosing) {
  Boot(40);
  // Takes the new total, 140, and not the 100 gained. The top bar keeps 40 until the shop closes.
  world.Shop().UpdateTotalAmout(world.Prefs().GetInt("TotalMoney") + 100);
  EXPECT_EQ(Text("/Canvas/ShopPanel/Box/Total/Value"), "140");
  EXPECT_EQ(Text("/Canvas/TopBar/Money/Value"), "40");
  world.Shop().CloseShopPanel();
  EXPECT_EQ(Text("/Canvas/TopBar/Money/Value"), "140");
  EXPECT_EQ(world.Stack().totalMoney, 140);
}

}  // namespace

namespace {

TEST_F(ShopTest, TheBackKeyClosesTheShopAsItsCloseButtonDoes) {
  Boot(500);
  ASSERT_TRUE(world.Click(std::string(kOffers) + "Unlock3Magnets"));
  world.sim->Input().Back();
  world.Frames(1);
  EXPECT_FALSE(world.Shown("/Canvas/ShopPanel"));
  EXPECT_EQ(world.Engine().clock.timeScale, 1);
  EXPECT_FALSE(world.Ui().isPopup);
  EXPECT_FALSE(world.Ui().isExit) << "the press that closed the shop opens no exit panel";
  // The purchase took 250 of the 500, and closing by the back key must refresh the top bar as the
  // close button does.
  EXPECT_EQ(Text("/Canvas/TopBar/Money/Value"), "250");
}

}  // namespace
