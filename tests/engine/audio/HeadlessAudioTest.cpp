/*
 * Checks the recording audio backend by calling it and comparing the events and state it leaves
 * behind, with no device involved. The fixture fills a clip library with two plain clips and two
 * loops, builds the recorder over it and gathers error lines in a vector. Calls append events, and
 * TakeEvents hands the list over and empties it, so several tests drain it first to see just what
 * follows. Volume, mute and loop state are read back through getters, apart from the events. The
 * last two tests build what they need themselves: one pins the JSON form, the other that playing
 * does not make a clip.
 */
#include "engine/audio/HeadlessAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"

namespace engine {
namespace {

using Kind = AudioEvent::Kind;

// The four samples are placeholders: the fixture tests look at names, events and state, not at
// sound.
Clip Beep(const char* name, bool loop = false) {
  return {.name = name, .loop = loop, .samples = {0, 1000, -1000, 0}};
}

class HeadlessAudioTest : public ::testing::Test {
 protected:
  // The clips are added after the recorder was built over the library, so these tests also rely on
  // the recorder seeing later additions.
  HeadlessAudioTest() {
    clips.Add(Beep("click"));
    clips.Add(Beep("chime"));
    clips.Add(Beep("music", true));
    clips.Add(Beep("crowd", true));
    audio.SetErrorSink([this](const std::string& line) { errors.push_back(line); });
  }

  // Must stay declared before audio, whose initialiser takes a reference to it; members are built
  // in declaration order.
  ClipLibrary clips;
  HeadlessAudio audio{clips};
  std::vector<std::string> errors;
};

TEST_F(HeadlessAudioTest, RecordsOneShotsInOrderAndTheyOverlap) {
  EXPECT_TRUE(audio.PlayOneShot("click", 1.f, 3));
  EXPECT_TRUE(audio.PlayOneShot("click", 0.5f, 3));
  EXPECT_TRUE(audio.PlayOneShot("chime"));
  // Whole events are compared. The second click on source 3 does not replace the first, and the
  // chime shows the defaults: source 0 at volume 1.
  const std::vector<AudioEvent> expected{
      {.kind = Kind::OneShot, .clip = "click", .source = 3, .volume = 1.f, .gain = 1.f},
      {.kind = Kind::OneShot, .clip = "click", .source = 3, .volume = 0.5f, .gain = 0.5f},
      {.kind = Kind::OneShot, .clip = "chime", .source = 0, .volume = 1.f, .gain = 1.f},
  };
  EXPECT_EQ(audio.TakeEvents(), expected);
  EXPECT_TRUE(audio.Events().empty());
}

TEST_F(HeadlessAudioTest, GainCombinesGlobalSourceAndShotVolumes) {
  audio.SetGlobalVolume(0.5f);
  audio.SetSourceVolume(2, 0.5f);
  audio.PlayOneShot("click", 0.5f, 2);
  audio.PlayOneShot("click", 1.f, 9);  // a source never set plays at full volume
  const auto events = audio.TakeEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::GlobalVolume);
  EXPECT_EQ(events[1].kind, Kind::SourceVolume);
  // Global 0.5 times source 0.5 times shot 0.5 gives 0.125. Source 9 was never set and counts as
  // 1, so the next shot gets 0.5 × 1 × 1 = 0.5.
  EXPECT_FLOAT_EQ(events[2].gain, 0.125f);
  EXPECT_FLOAT_EQ(events[3].gain, 0.5f);
}

// With sound off, effects are still started; they are just not heard.
TEST_F(HeadlessAudioTest, GlobalVolumeZeroSilencesButStillPlays) {
  audio.SetGlobalVolume(0.f);
  // Drops the GlobalVolume event so that the shot is the single event counted below.
  audio.TakeEvents();
  EXPECT_TRUE(audio.PlayOneShot("click"));
  const auto events = audio.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].clip, "click");
  EXPECT_EQ(events[0].gain, 0.f);
  audio.SetGlobalVolume(1.f);
  audio.PlayOneShot("click");
  // Gain is worked out when a shot is played, so this one gets the restored volume while the
  // earlier one was recorded at 0.
  EXPECT_EQ(audio.TakeEvents().back().gain, 1.f);
}

TEST_F(HeadlessAudioTest, VolumesAreLimitedToZeroToOne) {
  struct Case {
    float asked, kept;
  };
  // NaN needs its own row: comparisons with it are false, so a plain clamp would let it through.
  // Here it has to become 0, whereas infinity is cut to 1.
  const Case cases[] = {{-0.5f, 0.f},
                        {0.25f, 0.25f},
                        {1.7f, 1.f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.f},
                        {std::numeric_limits<float>::infinity(), 1.f}};
  for (const Case& c : cases) {
    audio.SetGlobalVolume(c.asked);
    EXPECT_EQ(audio.GlobalVolume(), c.kept) << c.asked;
    audio.SetSourceVolume(1, c.asked);
    EXPECT_EQ(audio.SourceVolume(1), c.kept) << c.asked;
    audio.SetGlobalVolume(1.f);
    audio.PlayOneShot("click", c.asked, 4);
    // The event's volume field holds the shot's own limited volume, before global and source
    // volume are multiplied in. The shot was recorded last, hence back().
    EXPECT_EQ(audio.TakeEvents().back().volume, c.kept) << c.asked;
  }
}

// A muted source (the audience) stays silent when sound is switched on, and
// muting one source leaves the others alone.
TEST_F(HeadlessAudioTest, MuteIsSeparateFromGlobalVolume) {
  audio.SetSourceMuted(5, true);
  audio.SetGlobalVolume(0.f);
  audio.SetGlobalVolume(1.f);
  EXPECT_TRUE(audio.SourceMuted(5));
  EXPECT_EQ(audio.Gain(5), 0.f);
  EXPECT_FALSE(audio.SourceMuted(6));
  EXPECT_EQ(audio.Gain(6), 1.f);
  audio.PlayLoop(5, "crowd");
  // A loop on a muted source is still started and recorded, with gain 0. Taking the events here
  // also leaves the list empty for the unmute check below.
  EXPECT_EQ(audio.TakeEvents().back().gain, 0.f);

  audio.SetSourceMuted(5, false);
  EXPECT_EQ(audio.Gain(5), 1.f);
  const auto events = audio.TakeEvents();
  // One event in total: unmuting records the mute change and no second LoopPlay.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (AudioEvent{.kind = Kind::SourceMute, .source = 5, .muted = false}));
  EXPECT_EQ(audio.GetLoopState(5), LoopState::Playing);  // unmuting does not restart it
}

TEST_F(HeadlessAudioTest, LoopGoesThroughPlayPauseResumeStop) {
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Stopped);
  EXPECT_TRUE(audio.PlayLoop(1, "music"));
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Playing);
  // Pointers are compared: LoopClip returns the library's own clip, not a copy.
  EXPECT_EQ(audio.LoopClip(1), clips.Find("music"));
  audio.PauseLoop(1);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Paused);
  EXPECT_EQ(audio.LoopClip(1), clips.Find("music"));
  audio.ResumeLoop(1);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Playing);
  audio.StopLoop(1);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Stopped);
  EXPECT_EQ(audio.LoopClip(1), nullptr);
  // Pausing or resuming a stopped loop does not bring it back.
  audio.PauseLoop(1);
  audio.ResumeLoop(1);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Stopped);

  std::vector<Kind> kinds;
  for (const AudioEvent& e : audio.TakeEvents()) kinds.push_back(e.kind);
  // The last two kinds come from the calls on the stopped source. Such requests are recorded even
  // though the state stays Stopped.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::LoopPlay, Kind::LoopPause, Kind::LoopResume,
                                      Kind::LoopStop, Kind::LoopPause, Kind::LoopResume}));
}

TEST_F(HeadlessAudioTest, LoopsOnDifferentSourcesAreIndependent) {
  audio.PlayLoop(1, "music");
  audio.PlayLoop(2, "crowd");
  audio.PauseLoop(2);
  EXPECT_EQ(audio.GetLoopState(1), LoopState::Playing);
  audio.PlayLoop(1, "crowd");  // replaces source 1's loop only
  EXPECT_EQ(audio.LoopClip(1), clips.Find("crowd"));
  EXPECT_EQ(audio.GetLoopState(2), LoopState::Paused);
}

TEST_F(HeadlessAudioTest, UnknownClipIsAnErrorAndChangesNothing) {
  audio.PlayLoop(1, "music");
  // Removes the LoopPlay event, so an empty list below proves that the refused calls recorded
  // nothing.
  audio.TakeEvents();
  EXPECT_FALSE(audio.PlayOneShot("clik"));
  EXPECT_FALSE(audio.PlayLoop(1, "musik"));
  EXPECT_TRUE(audio.Events().empty());
  // A refused PlayLoop must leave the running loop alone, so the name has to be checked before the
  // old loop is replaced.
  EXPECT_EQ(audio.LoopClip(1), clips.Find("music"));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("'clik'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("'musik'"), std::string::npos) << errors[1];
}

TEST_F(HeadlessAudioTest, ReleaseForgetsTheSource) {
  audio.SetSourceVolume(4, 0.2f);
  audio.SetSourceMuted(4, true);
  audio.PlayLoop(4, "music");
  audio.ReleaseSource(4);
  // After release the getters answer as for a source that was never set: volume 1, not muted, loop
  // stopped.
  EXPECT_EQ(audio.SourceVolume(4), 1.f);
  EXPECT_FALSE(audio.SourceMuted(4));
  EXPECT_EQ(audio.GetLoopState(4), LoopState::Stopped);
  EXPECT_EQ(audio.Events().back(), (AudioEvent{.kind = Kind::SourceRelease, .source = 4}));
}

TEST(AudioEventTest, WritesOneJsonObjectPerKind) {
  struct Case {
    AudioEvent event;
    const char* json;
  };
  // Each kind writes just the fields that matter to it: loop_play has a gain but no volume, and
  // loop_pause has the source alone. A one-shot writes its fields even at zero, and the last row
  // checks that a quote inside a clip name is escaped.
  const Case cases[] = {
      {{.kind = Kind::OneShot, .clip = "stack", .source = 3, .volume = 1.f, .gain = 0.25f},
       R"({"kind":"oneshot","clip":"stack","source":3,"volume":1,"gain":0.25})"},
      {{.kind = Kind::GlobalVolume, .volume = 0.f}, R"({"kind":"global_volume","volume":0})"},
      {{.kind = Kind::SourceVolume, .source = 2, .volume = 0.5f},
       R"({"kind":"source_volume","source":2,"volume":0.5})"},
      {{.kind = Kind::SourceMute, .source = 7, .muted = true},
       R"({"kind":"source_mute","source":7,"muted":true})"},
      {{.kind = Kind::LoopPlay, .clip = "audience", .source = 7, .gain = 1.f},
       R"({"kind":"loop_play","clip":"audience","source":7,"gain":1})"},
      {{.kind = Kind::LoopPause, .source = 7}, R"({"kind":"loop_pause","source":7})"},
      {{.kind = Kind::LoopResume, .source = 7}, R"({"kind":"loop_resume","source":7})"},
      {{.kind = Kind::LoopStop, .source = 7}, R"({"kind":"loop_stop","source":7})"},
      {{.kind = Kind::SourceRelease, .source = 7}, R"({"kind":"source_release","source":7})"},
      {{.kind = Kind::OneShot, .clip = "a\"b"},
       R"({"kind":"oneshot","clip":"a\"b","source":0,"volume":0,"gain":0})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.event.ToJson(), c.json);
}

// The recorder needs names only: what it is asked to play is never synthesised.
TEST(HeadlessAudioClipsTest, PlayingMakesNoClip) {
  ClipLibrary clips;
  // Counts runs of the function that makes the clip, so 0 at the end means that it was never
  // called.
  int made = 0;
  clips.AddMade("tune", [&] {
    ++made;
    return Beep("tune", true);
  });
  HeadlessAudio audio{clips};
  EXPECT_TRUE(audio.PlayOneShot("tune"));
  EXPECT_TRUE(audio.PlayLoop(1, "tune"));
  // The library can hand out an entry carrying the name before the clip has been made.
  ASSERT_NE(audio.LoopClip(1), nullptr);
  EXPECT_EQ(audio.LoopClip(1)->name, "tune");
  EXPECT_EQ(audio.Events().size(), 2u);
  EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace engine
