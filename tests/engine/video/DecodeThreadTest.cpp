// The decoding worker: pictures come by playback time, a looping clip goes on
// past its end with the time carried on, a clip that does not loop ends, and a
// bad one fails with the decoder's reason. WaitIdle is the only wait: the
// worker is synchronised with, never timed.

#include "engine/video/DecodeThread.h"

#include <memory>

#include "engine/video/FfmpegDecoder.h"
#include "tests/engine/video/VideoFixture.h"

namespace videotest {
namespace {

using engine::DecodeThread;
using engine::VideoDecoder;
using engine::VideoFrame;
using engine::VideoStream;

std::unique_ptr<DecodeThread> Start(const std::filesystem::path& clip, bool loop) {
  auto open = [clip](VideoDecoder& d) { return static_cast<engine::FfmpegDecoder&>(d).OpenFile(clip); };
  return std::make_unique<DecodeThread>(std::make_unique<engine::FfmpegDecoder>(), open, loop);
}

using DecodeThreadTest = VideoFixture;

TEST_F(DecodeThreadTest, HandsOverPicturesByTimeAndLoopsOnWithTheTimeCarriedOn) {
  const auto clip = MakeClip("clip.mp4", {64, 36, 10, 10});  // 1 s
  auto stream = Start(clip, true);
  stream->WaitIdle();
  ASSERT_EQ(stream->GetState(), VideoStream::State::Ready) << stream->Error();
  EXPECT_EQ(stream->Info().width, 64);

  VideoFrame frame;
  ASSERT_TRUE(stream->TakeFrame(0, frame));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(frame.width, 64);
  EXPECT_FALSE(stream->TakeFrame(0.05, frame)) << "nothing new before the second picture is due";

  // Play 2.5 passes at 10 pictures a second, one picture per step.
  int taken = 1;
  double last = 0;
  for (int step = 1; step <= 25; ++step) {
    stream->WaitIdle();
    if (stream->TakeFrame(step * 0.1 + 1e-6, frame)) {
      ++taken;
      EXPECT_GT(frame.time, last);
      EXPECT_NEAR(frame.time, step * 0.1, 1e-3) << "step " << step;
      last = frame.time;
    }
  }
  EXPECT_EQ(taken, 26);
  EXPECT_FALSE(stream->Ended());
}

TEST_F(DecodeThreadTest, TakesOnlyTheNewestDuePictureWhenPlaybackRunsAhead) {
  auto stream = Start(MakeClip("clip.mp4", {64, 36, 10, 10}), true);
  stream->WaitIdle();
  VideoFrame frame;
  ASSERT_TRUE(stream->TakeFrame(10, frame));
  // The queue held three pictures; all were due and the newest is kept.
  EXPECT_NEAR(frame.time, 0.2, 1e-3);
}

TEST_F(DecodeThreadTest, AClipThatDoesNotLoopEndsAfterItsLastPicture) {
  auto stream = Start(MakeClip("clip.mp4", {64, 36, 4, 10}), false);
  VideoFrame frame;
  int taken = 0;
  for (int step = 0; step < 20; ++step) {
    stream->WaitIdle();
    if (stream->TakeFrame(step * 0.1 + 1e-6, frame)) ++taken;
  }
  EXPECT_TRUE(stream->Ended());
  EXPECT_EQ(taken, 4);
  EXPECT_EQ(stream->GetState(), VideoStream::State::Ready);
}

TEST_F(DecodeThreadTest, ABadFileFailsWithTheDecodersReason) {
  const auto note = WriteFile("note.mp4", {'h', 'e', 'l', 'l', 'o'});
  auto stream = Start(note, true);
  stream->WaitIdle();
  EXPECT_EQ(stream->GetState(), VideoStream::State::Failed);
  EXPECT_EQ(stream->Error().rfind(note.string() + ": not a video", 0), 0u) << stream->Error();
  VideoFrame frame;
  EXPECT_FALSE(stream->TakeFrame(100, frame));
}

TEST_F(DecodeThreadTest, StopsPromptlyWhileTheQueueIsFull) {
  auto stream = Start(MakeClip("clip.mp4", {64, 36, 30, 10}), true);
  stream->WaitIdle();
  stream.reset();  // joins a worker that waits for room; must not hang
  SUCCEED();
}

}  // namespace
}  // namespace videotest
