// The score stage, the result and the money claim: the whole cycle of a level.

#include <gtest/gtest.h>

#include <climits>

#include "engine/audio/HeadlessAudio.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/components/TextMesh.h"
#include "engine/sdk/RecordingAnalytics.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "game/level/ClaimMoney.h"
#include "game/run/CameraFollowPlayer.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TempDir.h"

using game::ClaimMoney;
using game::LevelManager;
using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

// Each test gets its own world and must call Boot, or boot a world itself, before it reaches for
// the stage, the stack or the UI.
class CycleTest : public ::testing::Test {
 protected:
  GameWorld world;
  // Both levels are defined before the world boots. Level 2 is there so that a claim on level 1
  // has something to build, and the 80 frames let the stage be placed before a test looks at it.
  void Boot(const LevelBuilder& level, const std::filesystem::path& dataDir = {}) {
    world.Level(1, level);
    world.Level(2, LevelBuilder("platform_blue").Cones(2, 0, 5).Rainbow(50));
    world.BootFresh(dataDir);
    world.Frames(80);
  }
  // Gives null when there is no block of that number, so tests assert on the result first where
  // that would matter.
  engine::GameObject* Block(int n) { return world.Find("/ScoreStage/Block_" + std::to_string(n)); }
  // An empty reference counts as not active, so expecting false here also holds for an object that
  // is gone.
  bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->ActiveInHierarchy(); }
  /// Runs to the end point, then until the claim panel is up.
  void RunToClaim() {
    world.StartRun();
    world.RunToEnd();
    world.Release();
    // Gives up after 14 simulated seconds at 60 frames a second without failing, which is why
    // callers assert on the claim panel themselves.
    for (int i = 0; i < 60 * 14 && !world.Ui().isPopup; ++i) world.Frames(1);
  }
  void Click(const engine::Ref<engine::GameObject>& button) {
    // A failed assertion leaves this helper but not the calling test; it keeps the next line from
    // using an empty reference.
    ASSERT_TRUE(button);
    button->GetComponent<engine::Button>()->Click();
  }
};

TEST_F(CycleTest, HandRisesToTheBlockOfTheRunsMoney) {
  Boot(LevelBuilder().Cones(3, 0, 5, 1.3f).Rainbow(50));
  world.StartRun();
  world.RunToEnd();
  // Three cones worth 1 each make a total of 3, which is why Block_3 is the one aimed at below.
  ASSERT_EQ(world.Stack().totalAmount, 3);
  world.Seconds(0.3f);
  ASSERT_NE(Block(3), nullptr);
  EXPECT_FLOAT_EQ(world.Levels().scoreTargetPosition.y, Block(3)->GetTransform().Position().y + 1.2f);
  // The stage stands at 51, one more than the 50 given to Rainbow.
  EXPECT_EQ(world.Levels().stage->GetTransform().Position().z, 51);
  // With the 0.3 s above this makes 2.5 s since the end of the run, by which time the hand must
  // have started.
  world.Seconds(2.2f);
  EXPECT_TRUE(world.Levels().isScoreHand_move);
  world.Seconds(3);
  float handY = world.Levels().scoreHand->GetTransform().LocalPosition().y;
  // Half the target height is a loose bound: it shows that the hand is climbing without fixing its
  // speed or curve.
  EXPECT_GT(handY, 0.5f * world.Levels().scoreTargetPosition.y);
  // The hand switched on the animators of the blocks it passed, not those above.
  EXPECT_TRUE(Block(0)->GetComponent<engine::Animator>()->Enabled());
  // Block 40 is far above the target at block 3, so the hand never reaches it and its animator
  // must still be off.
  EXPECT_FALSE(Block(40)->GetComponent<engine::Animator>()->Enabled());
}

TEST_F(CycleTest, MoneyAboveTheHighestBlockAimsAtTheHighestBlock) {
  Boot(LevelBuilder().Rainbow(50));
  world.Seconds(0.1f);
  // The total is set by hand to skip the run. 5000 has no block of its own, so the lookup must
  // fall back to Block_400, the top of the tower, rather than find nothing.
  world.Stack().totalAmount = 5000;
  world.Levels().SetTargetScoreHandPosition();
  EXPECT_FLOAT_EQ(world.Levels().scoreTargetPosition.y, Block(400)->GetTransform().Position().y + 1.2f);
}

// Seen from the height the camera climbs to for each amount, the tower reads
// as a ruler: each block above the last by more than a number's height, and
// the block of the amount (where the hand is drawn) within the middle part of
// a portrait screen, below the top bar.
TEST_F(CycleTest, TowerReadsAsARulerFromTheCamerasHeightForEveryAmount) {
  Boot(LevelBuilder().Rainbow(50));
  constexpr float kStageView = 6.f;  // the camera's height after its move to the stage
  constexpr float kLowest = -0.7f, kHighest = 6.7f;  // camera height above the block, in view
  // A start far below the tower lets Block_0 pass the spacing check, as it has no block beneath
  // it.
  float below = -1e9f;
  for (int k = 0; k <= 400; ++k) {
    engine::GameObject* block = Block(k);
    ASSERT_NE(block, nullptr) << k;
    const float y = block->GetTransform().Position().y;
    const auto* label = block->GetComponent<engine::TextMesh>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, std::to_string(k));
    // One and a half times the character size is taken as the height of a number, so a smaller gap
    // would make neighbouring labels overlap.
    EXPECT_GT(y - below, label->characterSize * 1.5f) << "Block_" << k << " crowds the one below";
    below = y;
    // Up to 3 the camera stays at the stage view; from 4 on it climbs to a height that depends on
    // the amount. With the camera at 6, blocks 0 to 3 must lie between 6 - 6.7 = -0.7 and 6 + 0.7
    // = 6.7.
    const float camera = k > 3 ? game::CameraFollowPlayer::ScoreHeight(k) : kStageView;
    EXPECT_GE(camera - y, kLowest) << "Block_" << k << " is above the view";
    EXPECT_LE(camera - y, kHighest) << "Block_" << k << " is below the view";
  }
}

TEST_F(CycleTest, NewBestShowsTheMarkAtItsBlockAndTheNextRunDoesNot) {
  Boot(LevelBuilder().Cones(4, 0, 5, 1.3f).Rainbow(50));
  world.StartRun();
  world.RunToEnd();
  ASSERT_TRUE(world.Stack().isHighScore);
  // Empties the sounds of the run, so that what is taken below comes from ShowWinFx alone.
  world.sim->Audio().TakeEvents();
  world.Levels().ShowWinFx();
  auto* mark = world.Levels().HighScoreText.Get();
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->GetComponent<engine::TextMesh>()->Enabled());
  EXPECT_FLOAT_EQ(mark->GetTransform().Position().y, Block(4)->GetTransform().Position().y);
  // ShowWinFx uses the flag up. That is what makes the second call further down a win without a
  // new best.
  EXPECT_FALSE(world.Stack().isHighScore);
  auto audio = world.sim->Audio().TakeEvents();
  auto played = [&](const char* clip) {
    return std::any_of(audio.begin(), audio.end(), [&](auto& e) { return e.clip == clip; });
  };
  EXPECT_TRUE(played("firework_multiple"));
  EXPECT_TRUE(played("high_score"));

  // Without a new best: fireworks, no mark.
  world.Levels().ResetScoreHandPosition();
  // Drops the sounds heard so far again, or the first call's high_score clip could be mistaken for
  // one from the second.
  world.sim->Audio().TakeEvents();
  world.Levels().ShowWinFx();
  audio = world.sim->Audio().TakeEvents();
  EXPECT_FALSE(mark->GetComponent<engine::TextMesh>()->Enabled());
  EXPECT_TRUE(played("firework_multiple"));
  EXPECT_FALSE(played("high_score"));
}

TEST_F(CycleTest, WinEffectVibratesOnlyWithVibrationOn) {
  for (int vibration : {1, 0}) {
    // Each setting gets a world of its own, so no effect or device event carries over from one to
    // the other.
    GameWorld w;
    w.Level(1, LevelBuilder().Rainbow(50));
    w.BootFresh();
    // Set after the boot, since the world starts on fresh data, and before the effect is shown.
    w.Prefs().SetInt("vibration", vibration);
    w.Frames(80);
    // Clears what start-up sent to the device, so the count below is the win effect's own.
    w.sim->Device().TakeEvents();
    w.Levels().ShowWinFx();
    auto events = w.sim->Device().TakeEvents();
    EXPECT_EQ(events.size(), vibration == 1 ? 1u : 0u);
  }
}

TEST_F(CycleTest, PlainClaimAddsTheRunsMoneyAndBuildsTheNextLevel) {
  Boot(LevelBuilder().Cones(3, 0, 5, 1.3f).Rainbow(50));
  world.Prefs().SetInt("TotalMoney", 100);
  // The balance was written straight to the store, so the stack has to read it again before the
  // run; otherwise its own copy would not hold the 100.
  world.Stack().CheckTotalAmount();
  RunToClaim();
  ASSERT_TRUE(Active(world.Ui().claimPanel));
  EXPECT_FALSE(Active(world.Ui().getAmountBtn));  // comes up 2.5 s later
  EXPECT_TRUE(world.Ui().claimVideoBtn->GetComponent<engine::Button>()->interactable);
  EXPECT_EQ(world.Stack().getMoneyText->text, "3");
  EXPECT_FALSE(world.Stack().coneStack);
  // Just over the 2.5 s after which the plain claim button appears.
  world.Seconds(2.6f);
  ASSERT_TRUE(Active(world.Ui().getAmountBtn));
  Click(world.Ui().getAmountBtn);
  // 100 already in the store plus 3 from the run.
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), 103);
  EXPECT_EQ(world.Stack().count, 0);
  EXPECT_EQ(world.Stack().getMoneyText->text, "0");
  // A second press does nothing.
  Click(world.Ui().getAmountBtn);
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), 103);
  // Time for the panel to close and the next level to be built; the checks that follow depend on
  // both being done.
  world.Seconds(2.1f);
  EXPECT_FALSE(Active(world.Ui().claimPanel));
  EXPECT_FALSE(world.Ui().isPopup);
  EXPECT_EQ(world.Levels().level_no, 2);
  ASSERT_TRUE(world.Levels().current_level);
  EXPECT_EQ(world.Levels().current_level->name, "Level2");
  EXPECT_EQ(world.Levels().levelText->text, "Lv.2");
  EXPECT_EQ(world.Stack().totalMoneyText->text, "103");
  // The holder is back at its starting place, ready for level 2's run.
  EXPECT_FLOAT_EQ(world.HolderZ(), -5);
  EXPECT_TRUE(world.Stack().coneStack);
}

TEST_F(CycleTest, RunWithNoConeOffersOnlyRestartAndRebuildsTheSameLevel) {
  Boot(LevelBuilder().Rainbow(50));
  // Start-up events are dropped here so that exactly one, the end of the level, is left to count
  // below.
  world.sim->Analytics().TakeEvents();
  RunToClaim();
  ASSERT_TRUE(Active(world.Ui().claimPanel));
  EXPECT_FALSE(Active(world.Ui().getAmountBtn));
  EXPECT_TRUE(Active(world.Ui().restartBtn));
  EXPECT_FALSE(world.Ui().claimVideoBtn->GetComponent<engine::Button>()->interactable);
  // Longer than the 2.5 s after which a run with money would show the plain claim button, so its
  // absence here is not just a matter of waiting.
  world.Seconds(3);
  EXPECT_FALSE(Active(world.Ui().getAmountBtn));
  Click(world.Ui().restartBtn);
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), 0);
  EXPECT_EQ(world.Levels().level_no, 1);
  EXPECT_EQ(world.Levels().current_level->name, "Level1");
  auto events = world.sim->Analytics().TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  // The completion event is sent even though the run earned nothing and the same level is played
  // again.
  EXPECT_EQ(events[0].name, "Level_1Completed");
}

TEST_F(CycleTest, NeedleZonesMultiplyTheBaseAndTheVideoPaysTheShownProduct) {
  Boot(LevelBuilder().Rainbow(50));
  // The needle's panel is closed, so read the component directly.
  ClaimMoney* needle = world.Find("/Canvas/ClaimPanel/Bar/Needle")->GetComponent<ClaimMoney>();
  ASSERT_NE(needle, nullptr);
  // The base that the zones multiply, set by hand in place of a run: 24 for x2, 36 for x3 and 60
  // for x5.
  world.Stack().claimAmount = 12;
  auto zone = [&](const char* name) -> engine::Collider2D& {
    return *world.Find(std::string("/Canvas/ClaimPanel/Bar/") + name)->GetComponent<engine::Collider2D>();
  };
  // Before any zone in the first claim the product is 0.
  needle->ClaimMoneyRewardVideo();
  // ClaimMoneyRewardVideo copies the current product into claimBy. No zone has been entered yet,
  // so there is nothing to copy but 0.
  EXPECT_EQ(needle->claimBy, 0);
  needle->OnTriggerEnter2D(zone("col x2 left"));
  EXPECT_EQ(needle->getAmount, 24);
  needle->OnTriggerEnter2D(zone("col x3 left"));
  EXPECT_EQ(needle->getAmount, 36);
  needle->OnTriggerEnter2D(zone("col x5"));
  EXPECT_EQ(needle->getAmount, 60);
  EXPECT_EQ(needle->claimByText->text, "60");
  // Fixes the grant at 60. The x2 zone entered next changes the product shown, but the payout
  // comes from the value held here.
  needle->ClaimMoneyRewardVideo();
  needle->OnTriggerEnter2D(zone("col x2 right"));  // later zones do not change the grant
  world.Stack().totalAmount = 12;
  const int before = world.Prefs().GetInt("TotalMoney");
  needle->ClaimMultiplyRewarded();
  // The reward is the whole product, 60; the run's own 12 is not added on top of it.
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), before + 60);
}

TEST_F(CycleTest, NeedleSweepsAcrossTheZonesWhileThePanelIsOpen) {
  Boot(LevelBuilder().Cones(2, 0, 5, 1.3f).Rainbow(50));
  RunToClaim();
  ASSERT_TRUE(Active(world.Ui().claimPanel));
  std::set<int> seen;
  for (int i = 0; i < 60 * 3; ++i) {
    world.Frames(1);
    // Sampled after each frame, so a zone the needle crosses between two checks still shows. Two
    // cones give a base of 2, hence 4, 6 and 10.
    seen.insert(ClaimMoney::Instance->getAmount);
  }
  EXPECT_TRUE(seen.count(4) && seen.count(6) && seen.count(10)) << "the needle visits x2, x3 and x5";
}

TEST(CycleRestart, AppClosedBetweenTheEndAndTheClaimPlaysTheNextLevel) {
  const testing_support::TempDir data("sundae-data-");
  {
    // The end of this scope destroys the world, which stands for closing the app. What the next
    // one finds comes through the shared data folder.
    GameWorld w;
    w.Level(1, LevelBuilder().Cones(2, 0, 5, 1.3f).Rainbow(50));
    w.BootFresh(data);
    w.Frames(80);
    w.StartRun();
    w.RunToEnd();
    // The level number moves on at the end of the run, before the claim, so closing the app here
    // does not replay level 1.
    ASSERT_EQ(w.Prefs().GetInt("level_no"), 2);
  }
  {
    GameWorld w;
    w.Boot(data);
    w.Frames(2);
    EXPECT_EQ(w.Levels().level_no, 2);
    EXPECT_EQ(w.Levels().current_level->name, "Level2");
    // The two cones were never claimed, so their money is not in the balance.
    EXPECT_EQ(w.Prefs().GetInt("TotalMoney"), 0);
  }
}

}  // namespace

namespace {

// A balance or a run's money at the ends of the int range stays there: a
// multiplied claim onto a balance near the top saves the top, never a wrapped
// negative balance.
TEST_F(CycleTest, MoneyHoldsAtTheEndsOfTheIntRange) {
  Boot(LevelBuilder().Rainbow(50));
  ClaimMoney* needle = world.Find("/Canvas/ClaimPanel/Bar/Needle")->GetComponent<ClaimMoney>();
  ASSERT_NE(needle, nullptr);
  auto zone = [&](const char* name) -> engine::Collider2D& {
    return *world.Find(std::string("/Canvas/ClaimPanel/Bar/") + name)->GetComponent<engine::Collider2D>();
  };
  game::StackController& stack = world.Stack();

  // One below the top, so adding 5 would pass it by 4 and must stop at INT_MAX; the subtraction
  // below mirrors this at the bottom.
  stack.totalAmount = INT_MAX - 1;
  stack.AddMoney(5);
  EXPECT_EQ(stack.totalAmount, INT_MAX);
  stack.totalAmount = INT_MIN + 1;
  stack.DeductMoney(5);
  EXPECT_EQ(stack.totalAmount, INT_MIN);

  // INT_MAX / 3 is 715827882, and five times that is 3579139410, beyond the int range, so the
  // product has to stop at INT_MAX.
  stack.claimAmount = INT_MAX / 3;
  needle->OnTriggerEnter2D(zone("col x5"));
  EXPECT_EQ(needle->getAmount, INT_MAX);
  needle->ClaimMoneyRewardVideo();
  // Leaves room for just 10 more, while the grant held in claimBy is INT_MAX; their sum must stop
  // at the top as well.
  world.Prefs().SetInt("TotalMoney", INT_MAX - 10);
  stack.CheckTotalAmount();
  needle->ClaimMultiplyRewarded();
  EXPECT_EQ(world.Prefs().GetInt("TotalMoney"), INT_MAX);
  EXPECT_EQ(stack.totalMoney, INT_MAX);
}

}  // namespace
