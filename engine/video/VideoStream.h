#pragma once
// One opened clip as the player sees it: it prepares in the background and then
// hands over pictures by playback time. Nothing here blocks the caller, so the
// player may use it from the frame.

#include <cstdint>
#include <string>

#include "engine/video/VideoFrame.h"

namespace engine {

/// How a clip is to be played.
struct VideoStreamOptions {
  /// The largest width or height of a clip or of its pictures.
  static constexpr int kMaxDimension = 4096;

  bool loop = true;
  /// Pictures come out this size with the clip fitted inside (letterboxed);
  /// 0 × 0 keeps the clip's own size. Either side above kMaxDimension is
  /// clamped to it; a side of 0 counts as 0 × 0.
  int outputWidth = 0;
  int outputHeight = 0;
};

class VideoStream {
 public:
  enum class State {
    Preparing,  // opening, or the first picture is not decoded yet
    Ready,      // the first picture (at least) is waiting; Info() is known
    Failed,     // see Error(); nothing more will come
  };

  virtual ~VideoStream() = default;

  /// Called by the player once per frame with the frame's unscaled seconds.
  virtual void Advance(float dt) = 0;
  virtual State GetState() const = 0;
  /// The reason for Failed: "<file>: <reason>".
  virtual std::string Error() const = 0;
  /// The clip's own size and rate once Ready.
  virtual VideoInfo Info() const = 0;
  /// Swaps the newest decoded picture whose time is at most `time` into `frame`
  /// (its old buffer is reused). False when there is none newer than the last.
  virtual bool TakeFrame(double time, VideoFrame& frame) = 0;
  /// True once a clip that does not loop has shown its last picture.
  virtual bool Ended() const = 0;

  // Streams whose pictures stay with the platform (the browser's video
  // element) never hand over frames: the player has them draw into its
  // texture instead, and tells them when to move, as they keep their own clock.

  /// True for such a stream; TakeFrame then always answers false.
  virtual bool DrawsItself() const { return false; }
  /// The size DrawInto needs the texture to have; zeros before Ready.
  virtual void PictureSize(int& width, int& height) const { width = height = 0; }
  /// Copies the current picture into GL texture `glTexture` (of PictureSize).
  /// False when there is none newer than the one last drawn.
  virtual bool DrawInto(uint32_t /*glTexture*/) { return false; }
  /// Playing or held, as the player is.
  virtual void SetPlaying(bool /*playing*/) {}
};

}  // namespace engine
