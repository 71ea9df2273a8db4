// The runtime's assembly: a backend the caller left out is named once at the
// first scene load, which it refuses, instead of a null pointer in the game.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/core/Log.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/sdk/RecordingAnalytics.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

RuntimeBackends Backends(bool device, bool audio, bool analytics) {
  // Static, so the clip library outlives this call and any backend that refers to it.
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

// Off the screen the sound device holds and the saved state reaches the disk;
// back on it, the sound goes on and the store is as it was.
TEST(RuntimeServicesTest, APauseSilencesTheSoundAndWritesTheSavedState) {
  std::string folder = (std::filesystem::temp_directory_path() / "sundae-pause-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  RuntimeConfig config;
  config.contentRoots = {SUNDAE_SOURCE_DIR "/content"};
  config.dataDir = folder;
  {
    Runtime runtime(config, Backends(true, true, true));
    runtime.prefs->SetInt("level_no", 4);
    const auto saved = config.dataDir / "prefs.txt";
    ASSERT_FALSE(std::filesystem::exists(saved));

    runtime.engine.app.Pause();
    EXPECT_TRUE(runtime.audio->Silenced());
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(PrefStore(saved).GetInt("level_no"), 4);

    runtime.engine.app.Resume();
    EXPECT_FALSE(runtime.audio->Silenced());
    EXPECT_EQ(runtime.prefs->GetInt("level_no"), 4);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine
