/*
 * Decodes a clip on a worker thread and hands its pictures to the player through a short queue.
 * Run opens the clip, then reads pictures and gives them to Push, which blocks while the queue is
 * full; TakeFrame empties the queue and returns used buffers through `spare`. The queue, state,
 * error and info are shared under `mutex`, and waits on either side use the one condition variable
 * `changed`.
 */
#include "engine/video/DecodeThread.h"

#include <utility>

namespace engine {

DecodeThread::DecodeThread(std::unique_ptr<VideoDecoder> d, std::function<bool(VideoDecoder&)> o,
                           bool looping)
    : decoder(std::move(d)), open(std::move(o)), loop(looping), worker([this] { Run(); }) {}

DecodeThread::~DecodeThread() {
  {
    // Set under the lock, so a worker that has just tested its wait condition cannot go to sleep
    // and miss the notification.
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  worker.join();
}

void DecodeThread::Run() {
  if (!open(*decoder)) {
    Finish(State::Failed, decoder->Error());
    return;
  }
  const VideoInfo clip = decoder->Info();
  {
    std::lock_guard lock(mutex);
    info = clip;
  }
  // One picture's length, to carry the time from the last picture of a pass to
  // the first of the next.
  const double step = clip.frameRate > 0 ? 1.0 / clip.frameRate : 1.0 / 30;
  double offset = 0, last = 0;
  int picturesThisPass = 0;
  VideoFrame frame;
  for (;;) {
    switch (decoder->Read(frame)) {
      case VideoDecoder::Result::Frame:
        frame.time += offset;
        last = frame.time;
        ++picturesThisPass;
        if (!Push(frame)) return Finish(State::Failed, {});
        break;
      case VideoDecoder::Result::End:
        // A pass without pictures must end here, or a looping clip would rewind forever without
        // ever blocking in Push.
        if (picturesThisPass == 0) return Finish(State::Failed, decoder->Error().empty()
                                                                    ? "the clip has no pictures"
                                                                    : decoder->Error());
        if (!loop) return Finish(State::Ready, {});
        if (!decoder->Rewind()) return Finish(State::Failed, decoder->Error());
        // `last` already contains the earlier offsets, so passes add up: at 25 pictures per second
        // a pass ending at 1.96 makes the next start at 2.00.
        offset = last + step;
        picturesThisPass = 0;
        break;
      case VideoDecoder::Result::Error:
        return Finish(State::Failed, decoder->Error());
    }
    {
      std::lock_guard lock(mutex);
      if (stop) return;
    }
  }
}

bool DecodeThread::Push(VideoFrame& frame) {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return stop || ready.size() < kQueuedFrames; });
  if (stop) return false;
  ready.push_back(std::move(frame));
  state = State::Ready;
  // Decode the next picture into a buffer the player gave back, if any.
  frame = {};
  if (!spare.empty()) {
    frame = std::move(spare.back());
    spare.pop_back();
  }
  changed.notify_all();
  return true;
}

void DecodeThread::Finish(State end, std::string why) {
  std::lock_guard lock(mutex);
  finished = true;
  // A stop asked by the destructor is no failure of the clip.
  if (stop) {
    changed.notify_all();
    return;
  }
  if (end == State::Failed) {
    state = State::Failed;
    error = std::move(why);
    // Pictures still queued are dropped, so a failed stream shows none of them.
    ready.clear();
  }
  changed.notify_all();
}

VideoStream::State DecodeThread::GetState() const {
  std::lock_guard lock(mutex);
  return state;
}

std::string DecodeThread::Error() const {
  std::lock_guard lock(mutex);
  return error;
}

VideoInfo DecodeThread::Info() const {
  std::lock_guard lock(mutex);
  return info;
}

bool DecodeThread::TakeFrame(double time, VideoFrame& frame) {
  std::lock_guard lock(mutex);
  bool took = false;
  while (!ready.empty() && ready.front().time <= time) {
    // Skips to the newest picture that is due: with 0.00, 0.04 and 0.08 queued and `time` 0.05,
    // the caller ends up with 0.04, the 0.00 picture goes to `spare` and 0.08 stays.
    std::swap(frame, ready.front());
    // The buffer the caller held goes back to the worker.
    if (!ready.front().rgba.empty()) spare.push_back(std::move(ready.front()));
    ready.pop_front();
    took = true;
  }
  if (took) changed.notify_all();
  return took;
}

bool DecodeThread::Ended() const {
  std::lock_guard lock(mutex);
  return finished && state == State::Ready && ready.empty();
}

void DecodeThread::WaitIdle() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return finished || ready.size() >= kQueuedFrames; });
}

}  // namespace engine
