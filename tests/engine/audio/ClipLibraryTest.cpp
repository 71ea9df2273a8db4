#include "engine/audio/ClipLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(ClipLibraryAddTest, RejectsTakenAndEmptyNames) {
  ClipLibrary library;
  Clip beep{.name = "beep", .samples = {0, 100, 0}};
  EXPECT_TRUE(library.Add(beep));
  const Clip* first = library.Find("beep");
  // Changing the local clip shows that the library holds its own copy, and the refused second add
  // must leave the stored samples and their address as they were.
  beep.samples = {0, 200, 0};
  EXPECT_FALSE(library.Add(beep));
  EXPECT_FALSE(library.Add(Clip{}));
  EXPECT_EQ(library.Size(), 1u);
  EXPECT_EQ(library.Find("beep"), first);
  EXPECT_EQ(first->samples[1], 100);
}

// A start-up that plays no sound synthesises none: a clip is made when it is
// first found, once, under the name it was added with.
TEST(ClipLibraryAddTest, MadeClipsAreMadeOnFirstUseOnly) {
  ClipLibrary library;
  int made = 0;
  EXPECT_TRUE(library.AddMade("tone", [&] {
    // Counts how often the recipe runs. The clip it returns is called "other" on purpose, to show
    // that the name given to AddMade wins.
    ++made;
    return Clip{.name = "other", .samples = {0, 300, 0}};
  }));
  // A name is taken as soon as its recipe is added, for recipes and finished clips alike.
  EXPECT_FALSE(library.AddMade("tone", [] { return Clip{}; }));
  EXPECT_FALSE(library.Add(Clip{.name = "tone"}));
  EXPECT_EQ(library.Names(), (std::vector<std::string>{"tone"}));
  const Clip* unmade = library.FindUnmade("tone");
  ASSERT_NE(unmade, nullptr);
  EXPECT_EQ(unmade->name, "tone");
  EXPECT_TRUE(unmade->samples.empty());
  EXPECT_EQ(library.FindUnmade("other"), nullptr);
  // Listing names and calling FindUnmade must not have run the recipe.
  EXPECT_EQ(made, 0);
  const Clip* tone = library.Find("tone");
  // The same address before and after making, so a pointer obtained from FindUnmade stays usable
  // and then sees the samples.
  ASSERT_EQ(tone, unmade) << "made in place";
  EXPECT_EQ(tone->name, "tone");
  EXPECT_EQ(tone->samples[1], 300);
  EXPECT_EQ(library.Find("tone"), tone);
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace engine
