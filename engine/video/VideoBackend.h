#pragma once
// The video service a platform plugs in (Engine::Find<VideoBackend>()): it
// turns a local file into a VideoStream and names the folders of our built-in
// clips. FfmpegVideo in a window, NullVideo headless; its headers name no
// FFmpeg type, so the web build has the player without FFmpeg.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/video/VideoStream.h"

namespace engine {

class VideoBackend {
 public:
  /// The file extension of built-in clips.
  static constexpr const char* kClipExtension = ".mp4";

  explicit VideoBackend(std::vector<std::filesystem::path> clipFolders)
      : clipFolders(std::move(clipFolders)) {}
  virtual ~VideoBackend() = default;

  /// Starts preparing `file`, a local file path the caller chose. Never null:
  /// a stream that cannot be had reports Failed.
  virtual std::unique_ptr<VideoStream> Open(const std::filesystem::path& file,
                                            const VideoStreamOptions& options) = 0;

  /// The file of built-in clip `name`: "<folder>/<name>.mp4" in the first clip
  /// folder that has it; empty when none does or the name is not a plain one.
  std::filesystem::path ClipPath(const std::string& name) const;
  const std::vector<std::filesystem::path>& ClipFolders() const { return clipFolders; }

 private:
  std::vector<std::filesystem::path> clipFolders;
};

}  // namespace engine
