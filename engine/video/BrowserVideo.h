#pragma once
// The web build's video backend: the browser decodes. Each opened clip plays
// in an HTML video element of its own (muted, never on the page), loaded from
// the clip's file; the element's events say when its first picture is there
// or why it failed. Pictures never pass through wasm memory: each frame the
// player has the stream copy the element's current picture into the player's
// texture (DrawInto), fitted inside the output size with black bars where
// FitInside puts them, as FfmpegVideo's pictures are. BrowserVideo.js holds
// the browser side.

#include "engine/video/VideoBackend.h"

namespace engine {

class BrowserVideo final : public VideoBackend {
 public:
  using VideoBackend::VideoBackend;

  std::unique_ptr<VideoStream> Open(const std::filesystem::path& file,
                                    const VideoStreamOptions& options) override;
};

}  // namespace engine
