/*
 * Adapts a browser video element, reached through an integer id, to the VideoStream interface. The
 * constructor opens the element, Advance polls it until the stream turns Ready or Failed, and the
 * destructor closes it. Failed is final. Pictures are copied straight into a texture by DrawInto,
 * so TakeFrame never yields one.
 */
#include "engine/video/BrowserVideo.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "engine/video/Letterbox.h"

extern "C" {
// engine/video/BrowserVideo.js
int sundae_video_open(const char* path, int loop);
// Advance takes 1 as ready and 2 as failed; other values leave the stream as it is.
int sundae_video_state(int id);
int sundae_video_error_length(int id);
void sundae_video_error(int id, char* out, int size);
int sundae_video_width(int id);
int sundae_video_height(int id);
double sundae_video_duration(int id);
int sundae_video_ended(int id);
void sundae_video_play(int id, int playing);
int sundae_video_draw(int id, unsigned texture, int outWidth, int outHeight, int x, int y,
                      int width, int height);
void sundae_video_close(int id);
}

namespace engine {

namespace {

class ElementStream final : public VideoStream {
 public:
  ElementStream(std::filesystem::path file, const VideoStreamOptions& options)
      : file(std::move(file)), options(options) {
    // The error_code overload keeps a file system error from throwing; it ends up as a missing
    // file. The id then stays 0, which the other methods read as no element.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(this->file, ec)) {
      Fail("no such file");
      return;
    }
    id = sundae_video_open(this->file.c_str(), options.loop ? 1 : 0);
  }
  ~ElementStream() override {
    if (id) sundae_video_close(id);
  }

  void Advance(float) override {
    // The element can fail after its first picture too (a damaged later part).
    if (!id || state == State::Failed) return;
    const int now = sundae_video_state(id);
    if (now == 2) {
      const int length = sundae_video_error_length(id);
      // One extra byte takes the terminator and the resize drops it: a reason of 3 characters uses
      // a 4-byte buffer, then shrinks to 3.
      std::string reason(static_cast<size_t>(length) + 1, '\0');
      sundae_video_error(id, reason.data(), length + 1);
      reason.resize(static_cast<size_t>(length));
      Fail(reason);
    } else if (now == 1 && state == State::Preparing) {
      info = {sundae_video_width(id), sundae_video_height(id), 0, sundae_video_duration(id)};
      constexpr int kMax = VideoStreamOptions::kMaxDimension;
      if (info.width <= 0 || info.height <= 0 || info.width > kMax || info.height > kMax)
        return Fail("picture size " + std::to_string(info.width) + "x" + std::to_string(info.height) +
                    " is not accepted");
      // The output size by FfmpegDecoder's rule: clamped, and 0 on a side means the clip's own.
      outWidth = std::clamp(options.outputWidth, 0, kMax);
      outHeight = std::clamp(options.outputHeight, 0, kMax);
      // A zero on either side discards both, so asking for 640x0 from a 320x180 clip gives
      // 320x180.
      if (outWidth == 0 || outHeight == 0) {
        outWidth = info.width;
        outHeight = info.height;
      }
      fit = FitInside(info.width, info.height, outWidth, outHeight);
      state = State::Ready;
      // Passes on a SetPlaying call that came while the stream was Preparing, when it was only
      // remembered.
      sundae_video_play(id, playing ? 1 : 0);
    }
  }
  State GetState() const override { return state; }
  std::string Error() const override { return error; }
  // The details are withheld again after a later failure, as the state is then no longer Ready.
  VideoInfo Info() const override { return state == State::Ready ? info : VideoInfo{}; }
  bool TakeFrame(double, VideoFrame&) override { return false; }
  bool Ended() const override { return state == State::Ready && sundae_video_ended(id) != 0; }

  bool DrawsItself() const override { return true; }
  void PictureSize(int& width, int& height) const override {
    width = state == State::Ready ? outWidth : 0;
    height = state == State::Ready ? outHeight : 0;
  }
  bool DrawInto(uint32_t glTexture) override {
    // The rect is computed once, on becoming Ready, and an empty one has nothing to draw.
    if (state != State::Ready || fit.width <= 0) return false;
    return sundae_video_draw(id, glTexture, outWidth, outHeight, fit.x, fit.y, fit.width,
                             fit.height) != 0;
  }
  void SetPlaying(bool on) override {
    playing = on;
    if (state == State::Ready) sundae_video_play(id, on ? 1 : 0);
  }

 private:
  // Pauses the element but keeps it open; closing is left to the destructor. The id is 0 when the
  // constructor fails.
  void Fail(const std::string& reason) {
    state = State::Failed;
    error = file.string() + ": " + reason;
    if (id) sundae_video_play(id, 0);
  }

  std::filesystem::path file;
  VideoStreamOptions options;
  int id = 0;
  State state = State::Preparing;
  std::string error;
  VideoInfo info;
  int outWidth = 0;
  int outHeight = 0;
  VideoRect fit;
  bool playing = false;
};

}  // namespace

std::unique_ptr<VideoStream> BrowserVideo::Open(const std::filesystem::path& file,
                                                const VideoStreamOptions& options) {
  return std::make_unique<ElementStream>(file, options);
}

}  // namespace engine
