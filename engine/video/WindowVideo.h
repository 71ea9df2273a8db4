#pragma once
// The video backend of a build that shows pictures: FFmpeg's decoder on the
// desktop, the browser's video elements in the web build. The apps call this
// instead of naming either, so they need no build switch of their own.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/video/VideoBackend.h"

namespace engine {

/// FfmpegVideo, or BrowserVideo in the web build, over `clipFolders`.
std::unique_ptr<VideoBackend> MakeWindowVideo(std::vector<std::filesystem::path> clipFolders);

}  // namespace engine
