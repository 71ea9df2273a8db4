#pragma once
// The headless video backend. It decodes nothing: a stream reports Ready once
// `prepareSeconds` of frame time have passed through the player (unscaled, as
// a real decoder does not stop for a paused game), so tests drive preparing
// with frames alone. Like the real one it fails a file that is not a regular
// file, and tests can make any file fail. It records what was opened.

#include <map>
#include <string>
#include <vector>

#include "engine/video/VideoBackend.h"

namespace engine {

class NullVideo final : public VideoBackend {
 public:
  using VideoBackend::VideoBackend;

  /// Frame time from Open to Ready.
  float prepareSeconds = 0.5f;
  /// The size every clip claims to have.
  VideoInfo info{320, 180, 24, 3};

  std::unique_ptr<VideoStream> Open(const std::filesystem::path& file,
                                    const VideoStreamOptions& options) override;

  /// Opening `file` fails with `reason` (after the same delay).
  void FailFile(const std::filesystem::path& file, const std::string& reason);
  /// Every file opened, in order.
  const std::vector<std::filesystem::path>& Opened() const { return opened; }

 private:
  std::vector<std::filesystem::path> opened;
  std::map<std::filesystem::path, std::string> failures;
};

}  // namespace engine
