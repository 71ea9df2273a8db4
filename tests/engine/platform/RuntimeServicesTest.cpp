// The runtime's assembly: a backend the caller left out is named once at the
// first scene load, which it refuses, instead of a null pointer in the game.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/core/Log.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/sdk/RecordingAnalytics.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

RuntimeBackends Backends(bool device, bool audio, bool analytics) {
  static const ClipLibrary noClips;
  RuntimeBackends b;
  if (device) b.device = std::make_unique<HeadlessDevice>("");
  if (audio) b.audio = std::make_unique<HeadlessAudio>(noClips);
  if (analytics) b.analytics = std::make_unique<RecordingAnalytics>();
  return b;
}

TEST(RuntimeServicesTest, AMissingBackendIsNamedAndNoSceneIsBuilt) {
  struct Case {
    bool device, audio, analytics;
    std::vector<std::string> missing;
  };
  const std::vector<Case> cases = {
      {false, true, true, {"engine service missing: Device"}},
      {true, false, true, {"engine service missing: AudioBackend"}},
      {true, true, false, {"engine service missing: Analytics"}},
      {false, false, false,
       {"engine service missing: Device", "engine service missing: AudioBackend",
        "engine service missing: Analytics"}},
      {true, true, true, {}},
  };
  for (const Case& c : cases) {
    testing_support::LogCapture errors;
    RuntimeConfig config;
    config.contentRoots = {SUNDAE_SOURCE_DIR "/content"};
    Runtime runtime(config, Backends(c.device, c.audio, c.analytics));
    EXPECT_EQ(runtime.engine.MissingServices(), c.missing);
    if (!c.missing.empty()) {
      EXPECT_FALSE(runtime.LoadScene(0));
      std::vector<std::string> expected = c.missing;
      expected.push_back("scene 0 not built: the engine is missing services");
      EXPECT_EQ(errors, expected);
      EXPECT_TRUE(runtime.engine.scenes.Active().Roots().empty());
    }
  }
}

}  // namespace
}  // namespace engine
