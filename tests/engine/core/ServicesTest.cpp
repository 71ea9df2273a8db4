// Engine services reached by type: provided, taken back, required; a required
// one missing stops the scene build with one line naming it, and Get of a
// missing service is that line and an abort, never a null pointer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TransformObserver.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

class Counter : public engine::TransformObserver {
 public:
  int moves = 0;
  void OnMoved(GameObject&, bool) override { ++moves; }
};

class ServicesTest : public CoreTest {};

TEST_F(ServicesTest, ANewerServiceReplacesAnOlderAndWithdrawingTheOlderLeavesItInPlace) {
  FakeTemplates older, newer;
  eng->Provide<engine::TemplateSource>(older);
  eng->Provide<engine::TemplateSource>(newer);
  eng->Withdraw<engine::TemplateSource>(older);
  EXPECT_EQ(eng->Find<engine::TemplateSource>(), &newer);
  eng->Withdraw<engine::TemplateSource>(newer);
  EXPECT_EQ(eng->Find<engine::TemplateSource>(), nullptr);

  // The transform observer, asked on every move, goes through the same calls.
  Counter first, second;
  Transform& t = Make("Moved")->GetTransform();
  eng->Provide<engine::TransformObserver>(first);
  eng->Provide<engine::TransformObserver>(second);
  eng->Withdraw<engine::TransformObserver>(first);
  t.SetLocalPosition({1, 0, 0});
  eng->Withdraw<engine::TransformObserver>(second);
  t.SetLocalPosition({2, 0, 0});
  EXPECT_EQ(first.moves, 0);
  EXPECT_EQ(second.moves, 1);
}

TEST_F(ServicesTest, AMissingRequiredServiceRefusesTheSceneBuildNamingIt) {
  bool built = false;
  templates.scenes[0] = [&built](Scene& s) {
    built = true;
    BuildProbe(s, "A");
  };
  eng->Require<engine::TemplateSource>();
  eng->Require<engine::TransformObserver>();
  eng->Withdraw<engine::TemplateSource>(templates);
  const Lines missing{"engine service missing: TemplateSource",
                      "engine service missing: TransformObserver"};
  EXPECT_EQ(eng->MissingServices(), missing);

  eng->scenes.LoadScene(0);
  EXPECT_FALSE(eng->scenes.ApplyPendingLoad());
  EXPECT_FALSE(built) << "nothing of the scene is made";
  EXPECT_TRUE(eng->scenes.Active().Roots().empty());
  EXPECT_EQ(errors, (Lines{missing[0], missing[1],
                           "scene 0 not built: the engine is missing services"}));

  Counter counter;
  eng->Provide<engine::TemplateSource>(templates);
  eng->Provide<engine::TransformObserver>(counter);
  EXPECT_TRUE(eng->MissingServices().empty());
  LoadNow(0);
  EXPECT_TRUE(built);
}

TEST_F(ServicesTest, GetOfAMissingServiceNamesItAndAborts) {
  eng->Withdraw<engine::TemplateSource>(templates);
  EXPECT_DEATH(
      {
        engine::Log::SetSink({});
        eng->Get<engine::TemplateSource>();
      },
      "engine service missing: TemplateSource");
}

}  // namespace
}  // namespace coretest
