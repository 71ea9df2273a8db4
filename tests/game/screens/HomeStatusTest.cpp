// The home screen's status: balance, next level, best run and booster stocks
// as stored, and what a first launch shows before anything is stored.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/ui/Text.h"
#include "tests/game/screens/HomeWorld.h"

using testing_support::HomeWorld;

namespace {

// Launches a new HomeWorld for each set of stored prefs, runs one frame and compares five status
// labels with the exact text expected.
struct StatusCase {
  const char* what;
  std::map<std::string, int> prefs;
  const char *money, *level, *best, *shields, *magnets;
};

TEST(HomeStatusTest, ShowsTheStoredStateAndTheFirstValuesBeforeAny) {
  // The empty case shows two of each booster although nothing was stored before launch. The second
  // stores total_shield as 0 and must show "0", so a stored zero is not taken for a missing value.
  const StatusCase cases[] = {
      {"first launch", {}, "0", "LEVEL 1", "BEST RUN 0", "2", "2"},
      {"a returning player",
       {{"TotalMoney", 1250}, {"level_no", 7}, {"High_Score", 342}, {"total_shield", 0}, {"total_magnet", 5}},
       "1250", "LEVEL 7", "BEST RUN 342", "0", "5"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.what);
    HomeWorld world;
    ASSERT_TRUE(world.Launch(c.prefs));
    world.Frames(1);
    // A missing object yields a marker with its path, so the comparison fails by name instead of
    // dereferencing null.
    auto text = [&world](const std::string& path) {
      engine::GameObject* go = world.Find("/Home/HomeCanvas/Status/" + path);
      return go ? go->GetComponent<engine::Text>()->text : "<missing " + path + ">";
    };
    EXPECT_EQ(text("Money/Value"), c.money);
    EXPECT_EQ(text("Level/Value"), c.level);
    EXPECT_EQ(text("Stock/Best"), c.best);
    EXPECT_EQ(text("Stock/Shield/Count"), c.shields);
    EXPECT_EQ(text("Stock/Magnet/Count"), c.magnets);
  }
}

}  // namespace
