// Shield and magnet boosters: stocks, spending during a run, timers in scaled
// time, the get-booster panel, the marks, and the finish stretch ending them.

#include <gtest/gtest.h>

#include <climits>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tests/support/GameWorld.h"

using game::BoosterType;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

// These are full paths from the scene root, the form in which the world looks objects up, clicks
// them and asks whether they are shown. Renaming an object in the scene breaks the tests through
// these strings.
constexpr const char* kShieldButton = "/Canvas/Boosters/ShieldButton";
constexpr const char* kMagnetButton = "/Canvas/Boosters/MagnetButton";
constexpr const char* kShopButton = "/Canvas/Boosters/ShopButton";
constexpr const char* kPanel = "/Canvas/GetBoosterPanel";

// What differs between the two boosters, for tests that hold for both.
struct Booster {
  const char* name;
  // The key of the stock in the preferences, used both to set it and to read it back from disk.
  const char* key;
  const char* button;
  const char* mark;
  const char* bar;
  const char* picture;
  // The picture that must stay hidden when the panel offers this booster.
  const char* otherPicture;
  // How long the booster lasts, in scaled seconds; the timing tests take their waits from it.
  float seconds;
  // Pointers to the manager's members let one test body read either booster's state, as in
  // Gm().*b.active.
  bool game::GameplayManager::*active;
  int game::GameplayManager::*count;
};
const Booster kShield{"shield", "total_shield", kShieldButton, "/Holder/BoosterMarks/ShieldMark",
                      "/Canvas/Boosters/ShieldButton/TimeBar/Fill", "/Canvas/GetBoosterPanel/Box/ShieldImage",
                      "/Canvas/GetBoosterPanel/Box/MagnetImage", 4, &game::GameplayManager::isShield,
                      &game::GameplayManager::shieldCount};
const Booster kMagnet{"magnet", "total_magnet", kMagnetButton, "/Holder/BoosterMarks/MagnetMark",
                      "/Canvas/Boosters/MagnetButton/TimeBar/Fill", "/Canvas/GetBoosterPanel/Box/MagnetImage",
                      "/Canvas/GetBoosterPanel/Box/ShieldImage", 2, &game::GameplayManager::isMagnet,
                      &game::GameplayManager::magnetCount};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Booster. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const Booster& b, std::ostream* os) { *os << b.name; }

class BoosterTest : public ::testing::Test {
 protected:
  // Must be declared before dataDir, whose initial value is built from this member.
  GameWorld world;
  std::filesystem::path dataDir = world.overlay / "data";

  /// A long empty track, so a run stays far from the finish stretch.
  void Boot(LevelBuilder level = LevelBuilder().Rainbow(200)) {
    // The level has to be in place before the boot that loads it. The 80 frames let the start-up
    // settle, and the last call drops the toasts so far, because tests compare the whole list with
    // what they expect.
    world.Level(1, level);
    world.BootFresh(dataDir);
    world.Frames(80);
    world.Toasts();
  }
  game::GameplayManager& Gm() { return world.Boosters(); }
  void SetStock(const Booster& b, int n) {
    // Writing the preference alone would leave the manager's own count and the button as they
    // were; the call below makes it read the stock again.
    world.Prefs().SetInt(b.key, n);
    Gm().CheckBoostersCount();
  }
  /// The stock as stored on disk, read by a store of its own.
  int SavedStock(const Booster& b) {
    // A new store knows only what the file holds, so a value that the game has changed in memory
    // but not yet saved does not pass.
    engine::PrefStore saved(dataDir / "prefs.txt");
    return saved.GetInt(b.key);
  }
  std::string CountText(const Booster& b) {
    return world.Find(std::string(b.button) + "/Count")->GetComponent<engine::Text>()->text;
  }
  float BarFill(const Booster& b) { return world.Find(b.bar)->GetComponent<engine::Image>()->fillAmount; }
  bool Usable(const char* button) { return world.Find(button)->GetComponent<engine::Button>()->interactable; }
};

class EachBooster : public BoosterTest, public ::testing::WithParamInterface<Booster> {};

TEST_F(BoosterTest, AFreshInstallHasTwoOfEach) {
  Boot();
  for (const Booster& b : {kShield, kMagnet}) {
    EXPECT_EQ(SavedStock(b), 2) << b.name;
    EXPECT_EQ(Gm().*b.count, 2) << b.name;
    EXPECT_EQ(CountText(b), "2") << b.name;
  }
}

// A stock at the top of the int range (an edited save) stays there when more
// is added, on screen and on disk, instead of wrapping negative.
TEST_F(BoosterTest, StocksHoldAtTheTopOfTheIntRange) {
  Boot();
  // One below the top plus 5 would overflow, as would the top plus itself. Both the partly fitting
  // and the wholly excess amount must end at INT_MAX.
  SetStock(kShield, INT_MAX - 1);
  SetStock(kMagnet, INT_MAX);
  Gm().IncreaseShieldCount(5);
  Gm().IncreaseMagnetCount(INT_MAX);
  for (const Booster& b : {kShield, kMagnet}) {
    EXPECT_EQ(SavedStock(b), INT_MAX) << b.name;
    EXPECT_EQ(Gm().*b.count, INT_MAX) << b.name;
  }
}

// The click comes with a stock of two but no run started, so it must cost nothing: no effect, no
// change on disk and no offer panel.
TEST_P(EachBooster, BeforeARunItOnlyToasts) {
  const Booster& b = GetParam();
  Boot();
  ASSERT_TRUE(world.Click(b.button));
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"Please use " + std::string(b.name) + " once the game starts..!"});
  EXPECT_FALSE(Gm().*b.active);
  EXPECT_EQ(SavedStock(b), 2);
  EXPECT_FALSE(world.Shown(kPanel));
}

// Follows the last booster from click to end. The stock must be 0 on disk right after the click,
// so that quitting during the effect does not give it back. The button stays until the effect is
// over because it carries the time bar.
TEST_P(EachBooster, TheLastOneIsSavedAtOnceAndEndsOnTime) {
  const Booster& b = GetParam();
  Boot();
  SetStock(b, 1);
  world.StartRun();
  EXPECT_FALSE(world.Shown(kShopButton));
  ASSERT_TRUE(world.Click(b.button));
  EXPECT_TRUE(Gm().*b.active);
  EXPECT_EQ(SavedStock(b), 0);
  EXPECT_EQ(CountText(b), "0");
  EXPECT_TRUE(world.Shown(b.mark));
  EXPECT_FALSE(Usable(b.button));
  EXPECT_FALSE(world.Click(b.button)) << "an active booster's button is unusable";

  world.Seconds(b.seconds / 2);
  EXPECT_NEAR(BarFill(b), 0.5f, 0.02f);
  // Stops a tenth of a second before the end and then steps just past it: 3.9 and 4.05 seconds for
  // the shield, 1.9 and 2.05 for the magnet.
  world.Seconds(b.seconds / 2 - 0.1f);
  EXPECT_TRUE(Gm().*b.active);
  world.Seconds(0.15f);
  EXPECT_FALSE(Gm().*b.active);
  EXPECT_FALSE(world.Shown(b.mark));
  EXPECT_FALSE(world.Shown(b.button)) << "an empty stock's button goes";
  // The bar is full again although its button is hidden, ready for the next use.
  EXPECT_FLOAT_EQ(BarFill(b), 1);
}

// An empty stock opens the panel even though no run has started, where a filled one would only
// give a toast.
TEST_P(EachBooster, AnEmptyStockOffersOneForAVideo) {
  const Booster& b = GetParam();
  Boot();
  SetStock(b, 0);
  ASSERT_TRUE(world.Click(b.button));
  EXPECT_TRUE(world.Shown(kPanel));
  EXPECT_TRUE(world.Shown(b.picture));
  EXPECT_FALSE(world.Shown(b.otherPicture));
  EXPECT_TRUE(world.Ui().isPopup);
  // The name is turned into a std::string so that the text is compared; two char pointers would
  // compare addresses.
  EXPECT_EQ(Gm().boosterType, b.name == std::string("shield") ? BoosterType::shield : BoosterType::magnet);

  // Called directly in place of watching a video. It adds to the stock and leaves closing the
  // panel to the player.
  Gm().ClaimBoosterRewardVideo(b.name, 1);
  EXPECT_EQ(SavedStock(b), 1);
  EXPECT_EQ(CountText(b), "1");
  EXPECT_EQ(world.Toasts(), std::vector<std::string>{"You earned 1 " + std::string(b.name)});
  EXPECT_TRUE(world.Shown(kPanel)) << "the panel stays until closed";

  ASSERT_TRUE(world.Click("/Canvas/GetBoosterPanel/Box/CloseButton"));
  EXPECT_FALSE(world.Shown(kPanel));
  EXPECT_FALSE(world.Ui().isPopup);
}

// A quarter of the time passes, then ten seconds at scale zero, longer than either booster lasts.
// The rest must then still be there: for the shield 1 + 2.9 seconds leaves it active and 0.15 more
// ends it.
TEST_P(EachBooster, APausedGameFreezesItsTimeAndBar) {
  const Booster& b = GetParam();
  Boot();
  world.StartRun();
  ASSERT_TRUE(world.Click(b.button));
  world.Seconds(b.seconds / 4);
  const float fill = BarFill(b);
  world.Engine().clock.timeScale = 0;
  world.Seconds(10);
  EXPECT_TRUE(Gm().*b.active);
  EXPECT_FLOAT_EQ(BarFill(b), fill);
  world.Engine().clock.timeScale = 1;
  world.Seconds(b.seconds * 3 / 4 - 0.1f);
  EXPECT_TRUE(Gm().*b.active);
  world.Seconds(0.15f);
  EXPECT_FALSE(Gm().*b.active);
}

INSTANTIATE_TEST_SUITE_P(Boosters, EachBooster, ::testing::Values(kShield, kMagnet),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoosterTest, TheMagnetMarkRisesAboveAnActiveShield) {
  Boot();
  world.StartRun();
  engine::Transform& mark = world.Find(kMagnet.mark)->GetTransform();
  ASSERT_TRUE(world.Click(kMagnetButton));
  EXPECT_FLOAT_EQ(mark.LocalPosition().y, -0.4f);
  // The magnet lasts two seconds, so it has ended by now and its button can be clicked again. The
  // two magnets of a fresh install cover both clicks.
  world.Seconds(2.2f);
  ASSERT_TRUE(world.Click(kShieldButton));
  ASSERT_TRUE(world.Click(kMagnetButton));
  // The height is chosen when the magnet starts: -0.4 alone, 0.25 when a shield is already active.
  EXPECT_FLOAT_EQ(mark.LocalPosition().y, 0.25f);
}

TEST_F(BoosterTest, TheMagnetEffectSitsAheadOfTheHolderWhileActive) {
  Boot();
  world.StartRun();
  ASSERT_TRUE(world.Click(kMagnetButton));
  engine::GameObject* fx = Gm().magnetFx.Get();
  ASSERT_NE(fx, nullptr);
  // As a child of the holder the effect moves along with it, so its lead of 3 in z holds during
  // the run.
  EXPECT_EQ(fx->GetTransform().Parent(), &world.Stack().GetTransform());
  EXPECT_NEAR(fx->GetTransform().Position().z - world.HolderZ(), 3, 1e-4f);
  world.Seconds(2.1f);
  // The handle must turn empty once the magnet is over, here 0.1 seconds past its two.
  EXPECT_FALSE(Gm().magnetFx);
}

TEST_F(BoosterTest, TheFinishStretchEndsAShieldAndSwitchesObstaclesBackOn) {
  Boot(LevelBuilder().Piece("Obstacle", 1.2f, 45).Rainbow(60));
  // Found before the run and kept, so the same collider is checked while off and after it is
  // switched back on.
  auto* obstacle = world.Engine().scenes.FindWithTag("obstacle")->GetComponent<engine::BoxCollider>();
  world.StartRun();
  while (world.HolderZ() < 27) world.Frames(1);
  // The shield is started close to the finish stretch, past z 27, and checked past z 31, which
  // leaves its own four seconds little room to end it first.
  ASSERT_TRUE(world.Click(kShieldButton));
  EXPECT_FALSE(obstacle->Enabled());
  while (world.HolderZ() < 31) world.Frames(1);
  EXPECT_FALSE(Gm().isShield);
  EXPECT_TRUE(obstacle->Enabled());
  EXPECT_FALSE(world.Shown(kShieldButton)) << "the finish stretch hides the booster buttons";
}

// Three objects show the rule. The boxed one has a box first and a capsule after it, and only the
// box switches. The capsuled one has two capsules before a box, and both capsules switch while the
// box stays on. So the order in which colliders were added matters.
TEST_F(BoosterTest, ObstacleCollidersSwitchByTheKindOfTheFirst) {
  Boot();
  engine::Scene& scene = world.Engine().scenes.Active();
  auto make = [&](const char* name) {
    engine::GameObject* go = scene.CreateGameObject(name);
    go->SetTag("obstacle");
    return go;
  };
  engine::GameObject* boxed = make("boxed");
  auto* box = boxed->AddComponent<engine::BoxCollider>();
  auto* boxedCapsule = boxed->AddComponent<engine::CapsuleCollider>();
  engine::GameObject* meshed = make("meshed");
  auto* mesh = meshed->AddComponent<engine::MeshCollider>();
  mesh->mesh = "obstacle";
  engine::GameObject* capsuled = make("capsuled");
  auto* capsule1 = capsuled->AddComponent<engine::CapsuleCollider>();
  auto* capsule2 = capsuled->AddComponent<engine::CapsuleCollider>();
  auto* capsuledBox = capsuled->AddComponent<engine::BoxCollider>();

  Gm().SetObstacleCollider(false);
  EXPECT_FALSE(box->Enabled());
  EXPECT_TRUE(boxedCapsule->Enabled()) << "only the collider of the first's kind";
  EXPECT_FALSE(mesh->Enabled());
  EXPECT_FALSE(capsule1->Enabled());
  EXPECT_FALSE(capsule2->Enabled()) << "every capsule";
  EXPECT_TRUE(capsuledBox->Enabled());
  Gm().SetObstacleCollider(true);
  // The second kind on the boxed and capsuled objects is left out, since it was never switched
  // off.
  for (engine::Collider* c : std::initializer_list<engine::Collider*>{box, mesh, capsule1, capsule2})
    EXPECT_TRUE(c->Enabled()) << c->GetGameObject().name;
}

TEST_F(BoosterTest, RestartBuildsTheSameLevelAgain) {
  Boot();
  // Noted before the restart, so the test catches a restart that moves on to another level.
  const int level = world.Levels().level_no;
  world.Ui().ShowClaimPanel();
  Gm().RestartLevel();
  world.Frames(2);
  EXPECT_FALSE(world.Shown("/Canvas/ClaimPanel"));
  EXPECT_EQ(world.Levels().level_no, level);
}

}  // namespace
