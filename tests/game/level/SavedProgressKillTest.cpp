// Saved progress survives the game being killed at any moment of real play: a
// child process plays runs and claims on a real data folder, reporting each
// balance it has flushed, and is killed at random moments; the store it leaves
// must always load whole, and never lose a claim it reported.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "tests/support/GameWorld.h"
#include "tests/support/KillLoop.h"
#include "tests/support/LogCapture.h"

using testing_support::GameWorld;
using testing_support::LevelBuilder;

namespace {

struct Report {
  std::int32_t money;
  std::int32_t level;
};

// The child: plays one run after another, claims each, and after every claim
// reports the balance and level now in the store.
[[noreturn]] void Play(GameWorld& world, const std::filesystem::path& dataDir,
                       const std::function<void(const Report&)>& report) {
  world.Boot(dataDir, false);
  world.Prefs().SetInt("RateusStatus", 1);  // no rate-us prompt holds the next run back
  world.sim->GetRuntime().LoadScene(1);
  world.Frames(80);
  for (;;) {
    world.StartRun();
    world.RunToEnd();
    world.Release();
    auto& ui = world.Ui();
    for (int i = 0; i < 60 * 20 && !(ui.getAmountBtn && ui.getAmountBtn->ActiveInHierarchy()); ++i)
      world.Frames(1);
    if (!ui.getAmountBtn || !ui.getAmountBtn->ActiveInHierarchy()) ::_exit(2);
    ui.getAmountBtn->GetComponent<engine::Button>()->Click();
    if (!world.Prefs().SaveError().empty()) ::_exit(3);
    report(Report{world.Prefs().GetInt("TotalMoney"), world.Prefs().GetInt("level_no")});
    world.Seconds(2.2f);  // the panel closes and the next level is built
    world.Frames(80);     // and its stage placed, as at start-up
  }
}

TEST(SavedProgressKillTest, KilledAnywhereInPlayTheStoreLoadsWholeAndKeepsEveryReportedClaim) {
  GameWorld world;
  for (int n = 1; n <= 20; ++n) world.Level(n, LevelBuilder().Cones(3, 0, 5, 1.3f).Rainbow(50));
  const std::filesystem::path dataDir = world.overlay / "data";
  std::filesystem::create_directories(dataDir);

  testing_support::LogCapture errors;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  Report known{0, 0};  // nothing on disk yet
  int claims = 0;
  for (int round = 0; round < 12; ++round) {
    // Wait for none or one claim, then strike somewhere in the play that follows.
    const int wait = static_cast<int>(rng() % 2);
    const unsigned spin = rng() % 40000000;
    const auto run = testing_support::KillDuring<Report>(
        [&](const auto& report) { Play(world, dataDir, report); }, wait, spin);
    ASSERT_TRUE(run.killed) << "player failed with status " << run.status;
    const Report acked = run.reports.empty() ? known : run.reports.back();
    claims += static_cast<int>(run.reports.size() - run.waited);

    engine::PrefStore store(dataDir / "prefs.txt");
    ASSERT_TRUE(errors.empty()) << "round " << round << ": " << errors[0];
    const Report now{store.GetInt("TotalMoney"), store.GetInt("level_no")};
    EXPECT_GE(now.money, acked.money) << "round " << round;
    EXPECT_GE(now.level, acked.level) << "round " << round;
    EXPECT_GE(now.money, known.money) << "round " << round;
    known = now;
  }
  RecordProperty("claims_reported", claims);
  EXPECT_GT(known.money, 0);  // some claims landed across the rounds
}

}  // namespace
