#pragma once
// The window's video backend: each clip is decoded by FFmpeg (FfmpegDecoder)
// on a worker thread of its own (DecodeThread).

#include "engine/video/VideoBackend.h"

namespace engine {

class FfmpegVideo final : public VideoBackend {
 public:
  using VideoBackend::VideoBackend;

  std::unique_ptr<VideoStream> Open(const std::filesystem::path& file,
                                    const VideoStreamOptions& options) override;
};

}  // namespace engine
