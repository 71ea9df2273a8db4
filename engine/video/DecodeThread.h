#pragma once
// A VideoStream that runs a VideoDecoder on a worker thread of its own.
//
// Why a thread and not a time budget per frame: one call into the decoder
// (opening and probing a file, or one H.264 picture at 720p) cannot be cut into
// slices, and on a software renderer it can take several milliseconds — a
// budget would still stall the frame that meets a slow picture. On the worker,
// the main thread only swaps a finished picture out of a short queue (and the
// player uploads it). The worker opens the clip, then keeps at most
// kQueuedFrames pictures ahead of playback and waits; on looping it rewinds and
// carries the time on, so pictures of one stream always come in time order.
//
// The decoder is touched by the worker only, from the open to the end. The
// destructor asks the worker to stop and joins it; the wait is at most the
// decoder call in progress.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoStream.h"

namespace engine {

class DecodeThread final : public VideoStream {
 public:
  /// Pictures decoded ahead of playback.
  static constexpr size_t kQueuedFrames = 3;

  /// Starts the worker: it calls `open` (false fails the stream with the
  /// decoder's error) and then decodes from `decoder`.
  DecodeThread(std::unique_ptr<VideoDecoder> decoder, std::function<bool(VideoDecoder&)> open,
               bool loop);
  ~DecodeThread() override;
  DecodeThread(const DecodeThread&) = delete;
  DecodeThread& operator=(const DecodeThread&) = delete;

  void Advance(float) override {}
  State GetState() const override;
  std::string Error() const override;
  VideoInfo Info() const override;
  bool TakeFrame(double time, VideoFrame& frame) override;
  bool Ended() const override;

  /// Blocks until the worker has nothing to do: its queue is full, the clip
  /// ended or failed. For tests and tools; the frame never calls it.
  void WaitIdle();

 private:
  void Run();
  bool Push(VideoFrame& frame);  // false once stopping
  void Finish(State state, std::string error);

  std::unique_ptr<VideoDecoder> decoder;
  std::function<bool(VideoDecoder&)> open;
  const bool loop;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<VideoFrame> ready;    // decoded, oldest first
  std::vector<VideoFrame> spare;   // buffers handed back by TakeFrame
  State state = State::Preparing;
  std::string error;
  VideoInfo info;
  bool finished = false;  // the worker has returned (ended, failed or stopped)
  bool stop = false;
  std::thread worker;  // last: starts after everything above exists
};

}  // namespace engine
