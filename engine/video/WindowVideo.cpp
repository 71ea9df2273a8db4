/*
 * Chooses the video backend at compile time, so callers hold a VideoBackend and only this code
 * includes a platform's own header.
 */
#include "engine/video/WindowVideo.h"

#if defined(__EMSCRIPTEN__)
#include "engine/video/BrowserVideo.h"
#else
#include "engine/video/FfmpegVideo.h"
#endif

namespace engine {

std::unique_ptr<VideoBackend> MakeWindowVideo(std::vector<std::filesystem::path> clipFolders) {
#if defined(__EMSCRIPTEN__)
  return std::make_unique<BrowserVideo>(std::move(clipFolders));
#else
  return std::make_unique<FfmpegVideo>(std::move(clipFolders));
#endif
}

}  // namespace engine
