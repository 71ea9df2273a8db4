#pragma once
// sundae --play-video FILE: a canvas over the game whose one full-screen image
// shows a VideoPlayer's output, the way a player would see a promotion clip.
// Black while the clip prepares or after it failed.

#include <filesystem>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Engine;
class Image;
class VideoPlayer;
}  // namespace engine

namespace app {

class VideoOverlay : public engine::Component {
  ENGINE_COMPONENT(VideoOverlay)
 public:
  /// Builds the overlay as a scene root that survives scene loads and starts
  /// playing `file`, fitted inside a `width` × `height` pixel texture.
  static VideoOverlay& Open(engine::Engine& engine, const std::filesystem::path& file, int width,
                            int height);

  static void Reflect(engine::TypeBuilder<VideoOverlay>&) {}

  void Update() override;

 private:
  engine::Ref<engine::Image> image;
  engine::Ref<engine::VideoPlayer> player;
};

}  // namespace app
