#pragma once
// The clip decoder over FFmpeg (libavformat, libavcodec, libswscale). Only its
// .cpp includes FFmpeg; everything else sees VideoDecoder.
//
// What it accepts, and why:
// - Local files only, read through our own I/O callbacks: FFmpeg is never handed
//   a name to open, so no protocol prefix ("http:", "concat:", "pipe:") in a path
//   means anything, and a container cannot pull in another file or address (its
//   nested opens are refused).
// - Containers MP4/MOV and Matroska/WebM; video codecs H.264, HEVC, MPEG-4 Part 2,
//   VP8, VP9 and AV1. Audio is never decoded: the player is silent.
// - At most kMaxDimension pixels on either side, checked on the stream and again
//   on every decoded picture (a stream may change size midway).
// - An MP4 whose sample table points past the end of the file is truncated and
//   refused at open, before any picture is shown; other damage is an error when
//   the read that meets it happens. Decoding errors are never concealed.
//
// Pictures are converted to RGBA and, with an output size set, fitted inside it
// with black bars (see Letterbox.h) in the same pass.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoStream.h"

namespace engine {

class FfmpegDecoder final : public VideoDecoder {
 public:
  /// The largest width or height accepted.
  static constexpr int kMaxDimension = VideoStreamOptions::kMaxDimension;

  FfmpegDecoder();
  ~FfmpegDecoder() override;
  FfmpegDecoder(const FfmpegDecoder&) = delete;
  FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

  /// Opens a regular local file. False, with Error() set, for anything else or
  /// for a file that is not an acceptable clip.
  bool OpenFile(const std::filesystem::path& path);
  /// Opens a clip held in memory (`bytes` must outlive the decoder); `name`
  /// stands for the file in errors.
  bool OpenMemory(std::span<const uint8_t> bytes, const std::string& name = "memory");
  /// Pictures come out `width` × `height` with the clip fitted inside; 0 × 0
  /// (the default) keeps the clip's own size. Either side above kMaxDimension
  /// is clamped to it.
  void SetOutputSize(int width, int height);

  const VideoInfo& Info() const override;
  Result Read(VideoFrame& out) override;
  bool Rewind() override;
  const std::string& Error() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace engine
