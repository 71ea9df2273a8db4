/*
 * Plays synthesised tones through the mixer-backed audio output and checks which calls succeed and
 * how many channels they occupy. The clip library is built once for the suite and shared, while a
 * new audio object and error list are made for each test. Loops belong to a source number and can
 * be asked for before the device opens, so their state is checked apart from the channels that
 * carry them.
 */
#include "engine/audio/SdlMixerAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/Synth.h"

namespace engine {
namespace {

// Runs against SDL's dummy driver: the whole path through the mixer, without
// a sound card or anything audible.
class SdlMixerAudioTest : public ::testing::Test {
 protected:
  // Two long effects, a short one and two loops, each a plain tone.
  static void SetUpTestSuite() {
    clips = new ClipLibrary;
    const struct {
      const char* name;
      float seconds, hz;
      bool loop;
    } tones[] = {{"long", 2.f, 440.f, false},
                 {"long_low", 2.f, 220.f, false},
                 {"blip", 0.1f, 880.f, false},
                 {"music", 1.f, 330.f, true},
                 {"crowd", 1.f, 150.f, true}};
    // The 0.8 is the peak level passed to Finish, and the loop flag travels with the clip from
    // here.
    for (const auto& t : tones) {
      Synth s(t.seconds);
      s.Add({.length = t.seconds, .freq = t.hz});
      clips->Add(s.Finish(t.name, 0.8f, t.loop));
    }
  }
  // Runs after the last fixture object is gone, so no audio object still refers to the library
  // when it is deleted.
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }

  void SetUp() override {
    // Set again before each test, because the test without a device overwrites this variable for
    // the whole process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio.SetErrorSink([this](const std::string& line) { errors.push_back(line); });
  }

  void OpenOrSkip() {
    if (!audio.Open()) GTEST_SKIP() << "no dummy audio driver: " << errors.back();
  }

  static inline ClipLibrary* clips = nullptr;
  // SetUpTestSuite runs before the first fixture object is constructed, so the pointer is already
  // set when it is dereferenced here.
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
  // The long effects, so all are still playing when counted.
  EXPECT_TRUE(audio.PlayOneShot("long", 1.f, 7));
  EXPECT_TRUE(audio.PlayOneShot("long", 0.5f, 7));
  EXPECT_TRUE(audio.PlayOneShot("long_low", 1.f, 8));
  EXPECT_EQ(audio.ActiveChannels(), 3);
  audio.SetGlobalVolume(0.f);
  audio.SetSourceVolume(7, 0.3f);
  audio.SetSourceMuted(8, true);
  EXPECT_EQ(audio.ActiveChannels(), 3);  // silenced, not stopped
  audio.ReleaseSource(7);
  // Source 7 held two of the three channels; the one left belongs to source 8, which is muted but
  // still playing.
  EXPECT_EQ(audio.ActiveChannels(), 1);
}

TEST_F(SdlMixerAudioTest, LoopHoldsAChannelUntilStopped) {
  OpenOrSkip();
  EXPECT_TRUE(audio.PlayLoop(1, "music"));
  EXPECT_EQ(audio.ActiveChannels(), 1);
  EXPECT_TRUE(audio.PlayLoop(1, "crowd"));  // replaces, does not add
  EXPECT_EQ(audio.ActiveChannels(), 1);
  audio.PauseLoop(1);
  EXPECT_EQ(audio.ActiveChannels(), 1);
  audio.ResumeLoop(1);
  audio.StopLoop(1);
  EXPECT_EQ(audio.ActiveChannels(), 0);
}

TEST_F(SdlMixerAudioTest, LoopsAskedForBeforeOpeningStartOnOpen) {
  audio.PlayLoop(1, "music");
  audio.PlayLoop(2, "crowd");
  audio.PlayLoop(3, "crowd");
  audio.StopLoop(3);
  OpenOrSkip();
  // Loops 1 and 2 start on opening; loop 3 was stopped beforehand and takes no channel.
  EXPECT_EQ(audio.ActiveChannels(), 2);
  audio.Close();
  EXPECT_EQ(audio.ActiveChannels(), 0);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Playing);  // state outlives the device
}

TEST_F(SdlMixerAudioTest, WithoutADeviceEverythingStillAnswers) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_FALSE(audio.Open());
  EXPECT_FALSE(audio.IsOpen());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("without sound"), std::string::npos) << errors[0];

  // The answer depends on the clip's name, not on the device: a known clip gives true and an
  // unknown one false.
  EXPECT_TRUE(audio.PlayOneShot("blip"));
  EXPECT_FALSE(audio.PlayOneShot("nothing"));
  audio.SetGlobalVolume(0.5f);
  audio.SetSourceMuted(2, true);
  EXPECT_TRUE(audio.PlayLoop(2, "crowd"));
  audio.PauseLoop(2);
  audio.ReleaseSource(2);
  EXPECT_EQ(audio.GlobalVolume(), 0.5f);
  EXPECT_EQ(audio.ActiveChannels(), 0);
  EXPECT_EQ(audio.LoadedClips(), 0u);
  audio.Close();
}

}  // namespace
}  // namespace engine
