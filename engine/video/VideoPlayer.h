#pragma once
// Plays a clip into a texture for a UI Image: silent (audio is never decoded),
// looping if asked, fitted whole inside its output size with black bars.
//
// Use: set the source (`source` "clip" with a built-in `clip` name, or "url"
// with `url`, a local file path the caller chose — addresses with a scheme
// such as "http:" or "file:" are refused, nothing is ever fetched), then
// Prepare() and poll IsPrepared() / HasError() once per frame, or set the
// callbacks. Play() starts the picture moving (preparing first if needed).
// Once prepared, Texture() is the picture to show (`image->texture =
// player->Texture()`); it keeps its id across pictures and sources, and is 0
// headless, where nothing is uploaded.
//
// Preparing and decoding happen in the video backend (Engine::Find<VideoBackend>):
// on a worker thread in a window, so no frame waits for the decoder; the frame
// only uploads the newest finished picture. In the browser the page's video
// element decodes and the frame has it copy its picture into the texture. Playback time is unscaled frame
// time: pausing the game does not pause the video. Any failure — no backend, a
// missing, damaged or refused file — is one error line in the log
// ("video: <file>: <reason>"), HasError() and errorReceived; the texture
// keeps what it last showed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/video/VideoFrame.h"

namespace engine {

class VideoStream;

class VideoPlayer : public Component {
  ENGINE_COMPONENT(VideoPlayer)
 public:
  bool playOnAwake = false;  // Play() at Start
  bool isLooping = true;
  std::string source = "clip";  // "clip" or "url"
  std::string clip;             // a built-in clip's name (see VideoBackend::ClipPath)
  std::string url;              // a local file path
  /// The texture's size, with the clip fitted inside; 0 × 0 is the clip's own size.
  int outputWidth = 0;
  int outputHeight = 0;

  /// Called once when a Prepare() has its first picture.
  std::function<void(VideoPlayer&)> prepareCompleted;
  /// Called once when a Prepare() fails, with the logged reason.
  std::function<void(VideoPlayer&, const std::string&)> errorReceived;

  VideoPlayer();
  ~VideoPlayer() override;

  static void Reflect(TypeBuilder<VideoPlayer>& t);

  /// Starts preparing the current source, dropping any earlier one.
  void Prepare();
  /// Plays from where it is; prepares first when nothing is prepared or preparing.
  void Play();
  /// Holds the picture where it is.
  void Pause();
  /// Drops the source; the texture keeps its last picture.
  void Stop();

  bool IsPrepared() const { return prepared; }
  bool IsPlaying() const { return playing; }
  bool HasError() const { return !error.empty(); }
  const std::string& ErrorMessage() const { return error; }
  /// The output texture; 0 until the first picture is uploaded, and always headless.
  uint32_t Texture() const { return texture; }
  /// The prepared clip's own size and rate.
  const VideoInfo& Info() const { return info; }
  /// Playback seconds since Play (across loops).
  double Time() const { return time; }
  /// Pictures taken from the decoder since the last Prepare.
  int FramesShown() const { return framesShown; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Fail(const std::string& reason);
  /// The stream's picture for playback time `at`, onto the texture.
  void NextPicture(double at);
  void Show();

  std::unique_ptr<VideoStream> stream;
  VideoFrame picture;
  VideoInfo info;
  std::string error;
  uint32_t texture = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  double time = 0;
  int framesShown = 0;
  bool prepared = false;
  bool playing = false;
};

}  // namespace engine
