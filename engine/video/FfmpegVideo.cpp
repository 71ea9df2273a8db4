/*
 * Opens a clip by pairing a new FfmpegDecoder with a DecodeThread.
 */
#include "engine/video/FfmpegVideo.h"

#include "engine/video/DecodeThread.h"
#include "engine/video/FfmpegDecoder.h"

namespace engine {

std::unique_ptr<VideoStream> FfmpegVideo::Open(const std::filesystem::path& file,
                                               const VideoStreamOptions& options) {
  // Runs later on the worker, so it captures copies. The cast holds because the decoder passed
  // below is an FfmpegDecoder.
  auto open = [file, options](VideoDecoder& decoder) {
    auto& ffmpeg = static_cast<FfmpegDecoder&>(decoder);
    ffmpeg.SetOutputSize(options.outputWidth, options.outputHeight);
    return ffmpeg.OpenFile(file);
  };
  return std::make_unique<DecodeThread>(std::make_unique<FfmpegDecoder>(), open, options.loop);
}

}  // namespace engine
