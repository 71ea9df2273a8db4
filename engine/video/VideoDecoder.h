#pragma once
// A clip decoder that works in the caller's thread: open, read pictures one by
// one, rewind. It blocks while it works, so the player never calls it on the
// main thread (DecodeThread runs it on a worker).

#include <string>

#include "engine/video/VideoFrame.h"

namespace engine {

class VideoDecoder {
 public:
  enum class Result { Frame, End, Error };

  virtual ~VideoDecoder() = default;

  /// The clip's size, rate and length; zeros before a successful open.
  virtual const VideoInfo& Info() const = 0;
  /// Decodes the next picture into `out`, reusing its buffer: End after the
  /// last one, Error (see Error()) on a damaged or refused clip.
  virtual Result Read(VideoFrame& out) = 0;
  /// Back to the first picture, for looping. False on error.
  virtual bool Rewind() = 0;
  /// Why the last open, read or rewind failed: "<file>: <reason>".
  virtual const std::string& Error() const = 0;
};

}  // namespace engine
