// The recorder and the verifier over one small scene: what the state lines
// say (siblings of one name told apart, only changes after the first digest,
// objects that went), and that the verifier, fed those lines, accepts the same
// state and names the first object that differs with both values.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/replay/ReplayRecorder.h"
#include "app/replay/ReplayVerifier.h"
#include "engine/core/GameObject.h"
#include "engine/platform/headless/HeadlessRuntime.h"

namespace {

using app::ReplayRecorder;
using app::ReplayVerifier;

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

class ReplayRecorderTest : public ::testing::Test {
 protected:
  ReplayRecorderTest() : sim(engine::HeadlessConfig{{SUNDAE_SOURCE_DIR "/content"}, {}, 1080, 1920}) {
    engine::Scene& scene = sim.GetEngine().scenes.Active();
    engine::GameObject* track = scene.CreateGameObject("Track");
    first = scene.CreateGameObject("Cone", &track->GetTransform());
    second = scene.CreateGameObject("Cone", &track->GetTransform());
    second->GetTransform().SetLocalPosition({0, 0, 4});
    settings.digestEvery = 2;
  }
  // Feeds every state and digest line of `text` to the verifier.
  std::string Verify(ReplayVerifier& verifier, const std::string& text) {
    for (const std::string& line : Lines(text, "")) {
      if (line.rfind("state ", 0) != 0 && line.rfind("digest ", 0) != 0) continue;
      if (std::string error = verifier.Check(line); !error.empty()) return error;
    }
    return {};
  }
  engine::HeadlessRuntime sim;
  engine::GameObject* first = nullptr;
  engine::GameObject* second = nullptr;
  app::ReplaySettings settings;
};

TEST_F(ReplayRecorderTest, StateLinesNameSiblingsAndCarryOnlyChanges) {
  ReplayRecorder recorder(sim.GetRuntime(), settings, "a test");
  recorder.Start();
  const std::string start = recorder.Partial("");
  EXPECT_EQ(Lines(start, "state /Track/Cone = on Untagged pos 0 0 0 ").size(), 1u) << start;
  EXPECT_EQ(Lines(start, "state /Track/Cone#2 = on Untagged pos 0 0 4 ").size(), 1u) << start;

  second->GetTransform().SetLocalPosition({1, 0, 4});
  for (int i = 0; i < 2; ++i) {
    recorder.BeforeFrame(1.f / 60.f);
    sim.Frames(1);
    recorder.AfterFrame();
  }
  sim.GetEngine().Destroy(first);
  recorder.BeforeFrame(0.05f);
  sim.Frames(1);
  const std::string text = recorder.Finish();
  const std::string after = text.substr(start.size() - 1);
  EXPECT_EQ(Lines(after, "state /Track/Cone#2 = on Untagged pos 1 0 4 ").size(), 1u) << after;
  EXPECT_EQ(Lines(after, "state /Track = ").size(), 0u) << "unchanged objects are not written again";
  EXPECT_EQ(Lines(after, "delta 0.0500000007").size(), 1u) << after;
  EXPECT_EQ(Lines(after, "at 3").size(), 1u) << after;
  // Keys follow the order of siblings: once the first cone has gone, the
  // second is the only "Cone", and "Cone#2" is gone.
  EXPECT_EQ(Lines(after, "state /Track/Cone = on Untagged pos 1 0 4 ").size(), 1u) << after;
  EXPECT_EQ(Lines(after, "state /Track/Cone#2 = gone").size(), 1u) << after;
  EXPECT_EQ(Lines(text, "digest ").size(), 3u) << "frames 0, 2 and the end";
}

TEST_F(ReplayRecorderTest, VerifierAcceptsTheSameStateAndNamesTheFirstDifference) {
  ReplayRecorder recorder(sim.GetRuntime(), settings, "a test");
  recorder.Start();
  const std::string text = recorder.Finish();

  ReplayVerifier same(sim.GetEngine());
  EXPECT_EQ(Verify(same, text), "");
  EXPECT_EQ(same.Matched(), 1);

  second->GetTransform().SetLocalPosition({0, 0, 5});
  ReplayVerifier moved(sim.GetEngine());
  const std::string report = Verify(moved, text);
  EXPECT_NE(report.find("differs at frame 0: /Track/Cone#2 recorded: on Untagged pos 0 0 4 "), std::string::npos)
      << report;
  EXPECT_NE(report.find("replayed: on Untagged pos 0 0 5 "), std::string::npos) << report;

  ReplayVerifier bad(sim.GetEngine());
  for (const char* line : {"digest 12345", "state no separator"})
    EXPECT_FALSE(bad.Check(line).empty()) << line;
}

}  // namespace
