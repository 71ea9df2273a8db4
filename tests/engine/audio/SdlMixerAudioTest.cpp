/*
 * Drives the SDL mixer backend and judges it by its count of active channels, its loop state and
 * the errors it reports. The clip library is built once for the suite and shared, while each test
 * gets its own audio object and error list. Tests that need a device open it through OpenOrSkip;
 * the others show that loops can be asked for before opening and that calls still answer when
 * opening fails.
 */
#include "engine/audio/SdlMixerAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"

namespace engine {
namespace {

// Runs against SDL's dummy driver: the whole path through the mixer, without
// a sound card or anything audible.
class SdlMixerAudioTest : public ::testing::Test {
 protected:
  // The library is shared through a static pointer, so it exists before the first fixture object
  // binds audio to it and is deleted after the last one is gone.
  static void SetUpTestSuite() { clips = new ClipLibrary(ClipLibrary::Standard()); }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }

  void SetUp() override {
    // Has to be set before Open, because SDL reads the variable when its audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio.SetErrorSink([this](const std::string& line) { errors.push_back(line); });
  }

  void OpenOrSkip() {
    if (!audio.Open()) GTEST_SKIP() << "no dummy audio driver: " << errors.back();
  }

  static inline ClipLibrary* clips = nullptr;
  SdlMixerAudio audio{*clips};
  std::vector<std::string> errors;
};

TEST_F(SdlMixerAudioTest, OpensAndLoadsEveryClip) {
  OpenOrSkip();
  EXPECT_TRUE(audio.IsOpen());
  EXPECT_EQ(audio.LoadedClips(), clips->Size());
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SdlMixerAudioTest, OneShotsOverlapAndStopWithTheirSource) {
  OpenOrSkip();
  // The two longest effects, so both are still playing when counted.
  EXPECT_TRUE(audio.PlayOneShot("firework_multiple", 1.f, 7));
  EXPECT_TRUE(audio.PlayOneShot("firework_multiple", 0.5f, 7));
  EXPECT_TRUE(audio.PlayOneShot("level_clear", 1.f, 8));
  EXPECT_EQ(audio.ActiveChannels(), 3);
  audio.SetGlobalVolume(0.f);
  audio.SetSourceVolume(7, 0.3f);
  audio.SetSourceMuted(8, true);
  EXPECT_EQ(audio.ActiveChannels(), 3);  // silenced, not stopped
  audio.ReleaseSource(7);
  // Source 7 held two of the three channels, so releasing it leaves the one of source 8.
  EXPECT_EQ(audio.ActiveChannels(), 1);
}

TEST_F(SdlMixerAudioTest, LoopHoldsAChannelUntilStopped) {
  OpenOrSkip();
  EXPECT_TRUE(audio.PlayLoop(1, "menu_music"));
  EXPECT_EQ(audio.ActiveChannels(), 1);
  EXPECT_TRUE(audio.PlayLoop(1, "audience"));  // replaces, does not add
  EXPECT_EQ(audio.ActiveChannels(), 1);
  audio.PauseLoop(1);
  // A paused loop keeps its channel and still counts as active.
  EXPECT_EQ(audio.ActiveChannels(), 1);
  audio.ResumeLoop(1);
  audio.StopLoop(1);
  EXPECT_EQ(audio.ActiveChannels(), 0);
}

TEST_F(SdlMixerAudioTest, LoopsAskedForBeforeOpeningStartOnOpen) {
  audio.PlayLoop(1, "menu_music");
  audio.PlayLoop(2, "audience");
  audio.PlayLoop(3, "audience");
  audio.StopLoop(3);
  OpenOrSkip();
  // Three loops were asked for and one was stopped again before opening, which leaves two to
  // start.
  EXPECT_EQ(audio.ActiveChannels(), 2);
  audio.Close();
  EXPECT_EQ(audio.ActiveChannels(), 0);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Playing);  // state outlives the device
}

TEST_F(SdlMixerAudioTest, WithoutADeviceEverythingStillAnswers) {
  // Overrides the dummy driver chosen in SetUp, so that Open fails.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_FALSE(audio.Open());
  EXPECT_FALSE(audio.IsOpen());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("without sound"), std::string::npos) << errors[0];

  // Without a device the result still tells whether the clip name is known: true here, false for
  // the next one.
  EXPECT_TRUE(audio.PlayOneShot("stack"));
  EXPECT_FALSE(audio.PlayOneShot("nothing"));
  audio.SetGlobalVolume(0.5f);
  audio.SetSourceMuted(2, true);
  EXPECT_TRUE(audio.PlayLoop(2, "audience"));
  audio.PauseLoop(2);
  audio.ReleaseSource(2);
  EXPECT_EQ(audio.GlobalVolume(), 0.5f);
  EXPECT_EQ(audio.ActiveChannels(), 0);
  EXPECT_EQ(audio.LoadedClips(), 0u);
  audio.Close();
}

}  // namespace
}  // namespace engine
