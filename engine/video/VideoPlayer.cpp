/*
 * Takes a clip from a source name to a moving picture on one texture. Prepare opens a stream
 * through the video backend, Update advances that stream and waits for it to become ready, and
 * NextPicture then brings the picture for the current playback time onto the texture. The stream
 * pointer steers the flow: while it is null, Update does nothing. Failures, whether found while
 * opening or reported later by the stream, end in Fail, which drops the stream and tells the
 * listener.
 */
#include "engine/video/VideoPlayer.h"

#include <cctype>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/video/TextureUploader.h"
#include "engine/video/VideoBackend.h"
#include "engine/video/VideoStream.h"

namespace engine {

namespace {

// "http://…", "file:…", "concat:…": anything that names a scheme rather than a file.
// A letter, then letters, digits, '+', '-' or '.', then ':' (two characters at
// least before it, so a drive letter would not count).
bool HasScheme(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Reflect(TypeBuilder<VideoPlayer>& t) {
  t.FIELD(playOnAwake)
      .FIELD(isLooping)
      .FIELD(source)
      .Check([](const FieldValue& v) -> std::string {
        const auto* s = std::get_if<std::string>(&v);
        return s && (*s == "clip" || *s == "url") ? std::string()
                                                  : "source must be \"clip\" or \"url\"";
      })
      .FIELD(clip)
      .FIELD(url)
      .FIELD(outputWidth)
      .FIELD(outputHeight)
      .METHOD(Prepare)
      .METHOD(Play)
      .METHOD(Pause)
      .METHOD(Stop);
}

void VideoPlayer::Prepare() {
  // Clearing comes first, so an early return through Fail leaves nothing of the earlier clip but
  // its texture. `playing` is kept: a Prepare during playback goes on playing the new source.
  stream.reset();
  prepared = false;
  error.clear();
  info = {};
  time = 0;
  framesShown = 0;
  VideoBackend* backend = GetEngine().Find<VideoBackend>();
  if (!backend) return Fail("no video backend");
  std::filesystem::path file;
  if (source == "url") {
    if (url.empty()) return Fail("no file given");
    if (HasScheme(url)) return Fail(url + ": only local files are played");
    file = url;
  } else {
    file = backend->ClipPath(clip);
    if (file.empty()) return Fail("no built-in clip named \"" + clip + "\"");
  }
  VideoStreamOptions options;
  options.loop = isLooping;
  options.outputWidth = outputWidth;
  options.outputHeight = outputHeight;
  stream = backend->Open(file, options);
  stream->SetPlaying(playing);
}

void VideoPlayer::Play() {
  // A stream that is still preparing is not null, so a second Play does not open the clip again.
  // After Stop or a failure both are clear and the clip is opened anew.
  if (!stream && !prepared) Prepare();
  // Prepare can fail at once, for example on an empty url, and has then set the error.
  playing = !HasError();
  if (stream) stream->SetPlaying(playing);
}

void VideoPlayer::Pause() {
  playing = false;
  if (stream) stream->SetPlaying(false);
}

void VideoPlayer::Stop() {
  stream.reset();
  playing = false;
  prepared = false;
  time = 0;
}

void VideoPlayer::Start() {
  if (playOnAwake) Play();
}

void VideoPlayer::Update() {
  if (!stream) return;
  const float dt = GetEngine().clock.unscaledDeltaTime;
  stream->Advance(dt);
  switch (stream->GetState()) {
    case VideoStream::State::Preparing:
      return;
    case VideoStream::State::Failed:
      // Error() returns a copy, so the reason outlives the stream that Fail drops.
      return Fail(stream->Error());
    case VideoStream::State::Ready:
      break;
  }
  if (!prepared) {
    prepared = true;
    info = stream->Info();
    // The first picture shows at once, before Play.
    NextPicture(0);
    // The callback may call Stop or Prepare and so replace the stream; returning right after it
    // keeps this frame from touching the old one.
    if (prepareCompleted) prepareCompleted(*this);
    return;
  }
  if (!playing) return;
  time += dt;
  NextPicture(time);
  if (stream->Ended()) {
    playing = false;
    stream->SetPlaying(false);
  }
}

void VideoPlayer::NextPicture(double at) {
  // Streams that hand over pixels go through Show; the rest of this method serves those that draw
  // for themselves.
  if (!stream->DrawsItself()) {
    if (stream->TakeFrame(at, picture)) Show();
    return;
  }
  // The stream draws into the texture itself; it needs one of its picture size.
  TextureUploader* uploader = GetEngine().Find<TextureUploader>();
  if (!uploader) return;
  int width = 0, height = 0;
  stream->PictureSize(width, height);
  if (width <= 0 || height <= 0) return;
  if (texture == 0 || width != textureWidth || height != textureHeight) {
    // Opaque black until the first picture lands, as the bars are.
    std::vector<uint8_t> black(static_cast<size_t>(width) * height * 4, 0);
    // Alpha is every fourth byte: a 2 × 1 picture has 8 bytes, and 3 and 7 are set.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    if (texture == 0)
      texture = uploader->Create(width, height, black.data());
    else
      uploader->Update(texture, width, height, black.data());
    // The size is recorded only once a texture exists, so a failed Create is tried again on the
    // next call.
    if (texture == 0) return;
    textureWidth = width;
    textureHeight = height;
  }
  if (stream->DrawInto(uploader->GlTexture(texture))) ++framesShown;
}

void VideoPlayer::Show() {
  // Counted before the upload, so the count also moves where there is no uploader.
  ++framesShown;
  TextureUploader* uploader = GetEngine().Find<TextureUploader>();
  if (!uploader || picture.rgba.empty()) return;
  // Create runs once; later pictures, even of another size, update the same id, so an Image
  // holding it stays valid.
  if (texture == 0)
    texture = uploader->Create(picture.width, picture.height, picture.rgba.data());
  else
    uploader->Update(texture, picture.width, picture.height, picture.rgba.data());
  textureWidth = picture.width;
  textureHeight = picture.height;
}

void VideoPlayer::Fail(const std::string& reason) {
  stream.reset();
  prepared = false;
  playing = false;
  error = reason;
  Log::Error("video: ", reason);
  // Called last, when the state is settled, so a handler sees HasError() and can start another
  // Prepare.
  if (errorReceived) errorReceived(*this, reason);
}

void VideoPlayer::OnDestroy() {
  stream.reset();
  if (TextureUploader* uploader = GetEngine().Find<TextureUploader>(); uploader && texture)
    uploader->Destroy(texture);
  texture = 0;
}

}  // namespace engine
