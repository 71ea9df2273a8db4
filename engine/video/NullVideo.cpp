/*
 * Stands in for a real video backend with streams that deliver no pictures. Open decides at once
 * whether a clip will fail, but the stream reveals it only after Advance has counted through the
 * delay. From then on, the times passed to TakeFrame decide when it has ended.
 */
#include "engine/video/NullVideo.h"

#include <system_error>

namespace engine {

namespace {

class NullStream final : public VideoStream {
 public:
  NullStream(float delay, VideoInfo info, std::string failure, bool loop)
      : delay(delay), info(info), failure(std::move(failure)), loop(loop) {}

  void Advance(float dt) override {
    if (state != State::Preparing) return;
    elapsed += dt;
    // The small slack keeps rounding in the summed frame times from costing an extra frame. Even a
    // delay of 0 needs one Advance call to leave Preparing.
    if (elapsed + 1e-6f < delay) return;
    state = failure.empty() ? State::Ready : State::Failed;
  }
  State GetState() const override { return state; }
  std::string Error() const override { return state == State::Failed ? failure : std::string(); }
  VideoInfo Info() const override { return state == State::Ready ? info : VideoInfo{}; }
  bool TakeFrame(double time, VideoFrame&) override {
    // Ended depends on this: a 3-second clip that does not loop ends once a time of 3 or more is
    // asked for.
    playedTo = time;
    return false;
  }
  bool Ended() const override {
    return state == State::Ready && !loop && info.duration > 0 && playedTo >= info.duration;
  }

 private:
  float delay;
  VideoInfo info;
  std::string failure;
  bool loop;
  State state = State::Preparing;
  float elapsed = 0;
  double playedTo = 0;
};

}  // namespace

std::unique_ptr<VideoStream> NullVideo::Open(const std::filesystem::path& file,
                                             const VideoStreamOptions& options) {
  opened.push_back(file);
  std::string failure;
  std::error_code ec;
  // A failure set by FailFile wins over the check for a missing file.
  if (auto it = failures.find(file); it != failures.end())
    failure = file.string() + ": " + it->second;
  else if (!std::filesystem::is_regular_file(file, ec))
    failure = file.string() + ": no such file";
  return std::make_unique<NullStream>(prepareSeconds, info, std::move(failure), options.loop);
}

void NullVideo::FailFile(const std::filesystem::path& file, const std::string& reason) {
  failures[file] = reason;
}

}  // namespace engine
