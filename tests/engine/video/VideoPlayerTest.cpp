// The player as game code drives it: headless, preparing takes the null
// backend's delay in frames (also while the game is paused) and then reports
// once; bad sources are one error line and never reach the backend. With the
// FFmpeg backend, pictures reach the texture uploader at the output size and
// keep coming as playback time passes.

#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/video/DecodeThread.h"
#include "engine/video/FfmpegDecoder.h"
#include "engine/video/NullVideo.h"
#include "engine/video/TextureUploader.h"
#include "tests/engine/video/VideoFixture.h"

namespace videotest {
namespace {

using engine::VideoPlayer;

// Textures as a renderer would keep them: id -> size, plus upload counts.
struct RecordingTextures : engine::TextureUploader {
  // Ids start at 1 and are not reused, so 0 stays free to mean "no texture" when a test looks at
  // the player's Texture().
  uint32_t Create(int w, int h, const uint8_t*) override {
    sizes[next] = {w, h};
    ++uploads;
    return next++;
  }
  bool Update(uint32_t id, int w, int h, const uint8_t*) override {
    // The indexing adds an entry for an id that was not made here, so a stray update shows up as
    // an extra texture in a test that checks the map's size.
    sizes[id] = {w, h};
    ++uploads;
    return true;
  }
  // Erasing keeps the map to living textures, which lets a test ask whether one was destroyed by
  // counting its id.
  void Destroy(uint32_t id) override { sizes.erase(id); }
  std::map<uint32_t, std::pair<int, int>> sizes;
  // Makes and updates count alike: one Create followed by 18 Updates reads 19.
  int uploads = 0;
  uint32_t next = 1;
};

// Ties an engine, the null backend and one player together for the tests below. The base class has
// already made the test's folder by the time this constructor runs, so the backend can take that
// folder as its only clip folder. Tests that need another backend provide it over this one before
// they call Play or Prepare.
class PlayerFixture : public VideoFixture {
 protected:
  PlayerFixture() {
    video = std::make_unique<engine::NullVideo>(std::vector<std::filesystem::path>{dir});
    engine.Provide<engine::VideoBackend>(*video);
    player = engine.scenes.Active().CreateGameObject("Popup")->AddComponent<VideoPlayer>();
  }
  // The scenes go first, while the backend still exists. Members are destroyed in reverse order,
  // so without this the backend would be gone before the engine that still holds the player.
  ~PlayerFixture() override { engine.scenes.UnloadAll(); }

  // At the default step 30 frames make half a second, the unit the delays below are counted in.
  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }

  engine::Engine engine;
  std::unique_ptr<engine::NullVideo> video;
  VideoPlayer* player = nullptr;
};

// Half a second at 60 frames a second is 30 frames, so the player must still be preparing after 29
// and be ready on the 30th. The same count is repeated for a second Prepare to show that nothing
// of the first one is carried over.
TEST_F(PlayerFixture, PreparesAfterTheNullBackendsDelayInFramesEvenWhilePaused) {
  video->prepareSeconds = 0.5f;
  player->source = "url";
  player->url = WriteFile("cached.mp4", {1, 2, 3}).string();
  int prepared = 0;
  player->prepareCompleted = [&](VideoPlayer&) { ++prepared; };
  // With the scale at zero scaled time stands still, so the delay can only pass if the player
  // advances its stream by unscaled time.
  engine.clock.timeScale = 0;  // the shop is open; the video does not care
  player->Prepare();
  Frames(29);
  EXPECT_FALSE(player->IsPrepared());
  Frames(1);
  EXPECT_TRUE(player->IsPrepared());
  EXPECT_EQ(player->Info().width, 320);
  // Another second of frames gives a repeated callback the chance to show itself; the count must
  // still be one.
  Frames(60);
  EXPECT_EQ(prepared, 1);
  ASSERT_EQ(video->Opened().size(), 1u);
  EXPECT_EQ(video->Opened()[0], dir / "cached.mp4");
  EXPECT_EQ(player->Texture(), 0u) << "nothing is uploaded headless";

  // Preparing again starts over: not prepared until the delay has passed again.
  player->Prepare();
  // One frame here and 29 below add up to the same 30 as before. Checking after the first frame
  // catches a player that kept its prepared state.
  Frames(1);
  EXPECT_FALSE(player->IsPrepared());
  Frames(29);
  EXPECT_TRUE(player->IsPrepared());
  EXPECT_EQ(prepared, 2);
}

// The clip is named without folder or extension and is found as DefaultPromo.mp4 in the backend's
// folder. Play is called without a Prepare, so it has to start the preparing itself, and IsPlaying
// is true from that moment even though no picture is ready.
TEST_F(PlayerFixture, FindsBuiltInClipsByNameInTheClipFolders) {
  WriteFile("DefaultPromo.mp4", {0});
  player->source = "clip";
  player->clip = "DefaultPromo";
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  Frames(30);
  EXPECT_TRUE(player->IsPrepared());
  ASSERT_EQ(video->Opened().size(), 1u);
  EXPECT_EQ(video->Opened()[0], dir / "DefaultPromo.mp4");
  // Sixty frames of 1/60 give a time of 1.0. The 30 frames spent preparing must not count, or the
  // clock would read 1.5.
  Frames(60);
  EXPECT_NEAR(player->Time(), 1.0, 1e-3) << "time runs from the first frame after preparing";
}

// One player runs through all the cases, so each also starts from the error left by the one
// before. The backend's list of opened files is checked once at the end and covers the whole run.
TEST_F(PlayerFixture, BadSourcesAreOneErrorLineAndNeverReachTheBackend) {
  struct Case {
    const char* name;
    std::string source, clip, url;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"an address", "url", "", "https://example.invalid/promo.mp4", "only local files are played"},
      {"a file address", "url", "", "file:///etc/passwd", "only local files are played"},
      {"an FFmpeg protocol", "url", "", "concat:a.mp4|b.mp4", "only local files are played"},
      {"no file", "url", "", "", "no file given"},
      {"an unknown clip", "clip", "NoSuchClip", "", "no built-in clip named \"NoSuchClip\""},
      {"a clip name that is a path", "clip", "../DefaultPromo", "", "no built-in clip named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    std::vector<std::string> reported;
    // The handler is replaced before each Play because the list it captures lives only for this
    // pass of the loop.
    player->errorReceived = [&](VideoPlayer&, const std::string& why) { reported.push_back(why); };
    player->source = c.source;
    player->clip = c.clip;
    player->url = c.url;
    player->Play();
    // Forty frames are more than the null backend's delay of 30, so an error repeated or reported
    // late would be counted too.
    Frames(40);
    EXPECT_TRUE(player->HasError());
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(player->IsPlaying());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    // A reverse search limited to position 0 finds the text only at the very start, so this checks
    // the prefix and not just its presence.
    EXPECT_EQ(errors[0].rfind("video: ", 0), 0u) << errors[0];
    EXPECT_EQ(reported.size(), 1u);
  }
  EXPECT_TRUE(video->Opened().empty());
}

// Unlike the sources above, these are well-formed local paths, so the failure comes from opening
// them. 31 frames are one more than the delay. Both failures use the same player, which must be
// able to go from an error to a new attempt.
TEST_F(PlayerFixture, AFileTheBackendCannotOpenIsAnErrorAfterTheDelay) {
  const auto file = WriteFile("cached.mp4", {1});
  video->FailFile(file, "damaged picture data");
  player->source = "url";
  player->url = (dir / "missing.mp4").string();
  player->Prepare();
  Frames(31);
  EXPECT_TRUE(player->HasError());
  player->url = file.string();
  player->Prepare();
  // Checked before any frame has run, so it is Prepare itself that must clear the error.
  EXPECT_FALSE(player->HasError()) << "a new Prepare clears the old error";
  Frames(31);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "video: " + (dir / "missing.mp4").string() + ": no such file");
  EXPECT_EQ(errors[1], "video: " + file.string() + ": damaged picture data");
}

// The window's path: FFmpeg on a worker. The backend hands the test its
// streams so it can wait for the worker instead of for the clock.
struct WaitableVideo : engine::VideoBackend {
  using VideoBackend::VideoBackend;
  std::unique_ptr<engine::VideoStream> Open(const std::filesystem::path& file,
                                            const engine::VideoStreamOptions& options) override {
    // The file and options are copied into the closure because it is kept by the stream and may
    // run after this call's references have ended.
    auto open = [file, options](engine::VideoDecoder& d) {
      // The cast holds because the decoder handed to the same DecodeThread below is an
      // FfmpegDecoder; changing one means changing the other.
      auto& f = static_cast<engine::FfmpegDecoder&>(d);
      f.SetOutputSize(options.outputWidth, options.outputHeight);
      return f.OpenFile(file);
    };
    auto s = std::make_unique<engine::DecodeThread>(std::make_unique<engine::FfmpegDecoder>(),
                                                    open, options.loop);
    // This pointer does not own the stream, the caller does. It is valid only while the player
    // keeps that stream, and the next Open overwrites it.
    last = s.get();
    return s;
  }
  engine::DecodeThread* last = nullptr;
};

// The clip has six pictures of 160x90 at 12 a second and the player asks for 200x200. Info must
// report the clip's own size, while the texture has the size asked for.
TEST_F(PlayerFixture, WithFfmpegPicturesReachTheTextureAtTheOutputSizeAndLoop) {
  WaitableVideo ffmpeg({dir});
  RecordingTextures textures;
  engine.Provide<engine::VideoBackend>(ffmpeg);
  engine.Provide<engine::TextureUploader>(textures);
  MakeClip("Promo.mp4", {160, 90, 6, 12});  // half a second
  player->clip = "Promo";
  player->outputWidth = 200;
  player->outputHeight = 200;
  player->Play();
  ASSERT_NE(ffmpeg.last, nullptr);
  // Waiting for the worker first makes one engine frame enough to become prepared, however slow
  // the machine is.
  ffmpeg.last->WaitIdle();
  Frames(1);
  ASSERT_TRUE(player->IsPrepared()) << player->ErrorMessage();
  EXPECT_EQ(player->Info().width, 160);
  ASSERT_NE(player->Texture(), 0u);
  EXPECT_EQ(textures.sizes.at(player->Texture()), std::make_pair(200, 200));

  // 1.5 s at 12 pictures a second: three passes of six, one picture per frame.
  for (int i = 0; i < 18; ++i) {
    // Each frame lasts exactly one picture, so the next one must be decoded before the frame runs.
    // Without the wait a slow worker could miss a frame and the count of 19 would vary.
    ffmpeg.last->WaitIdle();
    engine.Frame(1.f / 12);
  }
  EXPECT_EQ(player->FramesShown(), 19) << "the first picture, then one per frame";
  EXPECT_EQ(textures.uploads, 19);
  EXPECT_EQ(textures.sizes.size(), 1u) << "one texture, updated";
  EXPECT_TRUE(player->IsPlaying());

  // The id is read before unloading, which destroys the player and leaves its pointer dangling.
  const uint32_t texture = player->Texture();
  engine.scenes.UnloadAll();
  EXPECT_EQ(textures.sizes.count(texture), 0u) << "the texture goes with the player";
  // The uploader is a local of this test while the engine belongs to the fixture and lives longer,
  // so it has to be taken back before the test returns.
  engine.Withdraw<engine::TextureUploader>(textures);
}

// The damaged files are built from a clip that was encoded properly, so they fail at different
// depths: in the picture data, by a missing second half, by not being a video at all, and by a
// picture size that is refused.
TEST_F(PlayerFixture, WithFfmpegBadFilesAreOneErrorLineEach) {
  WaitableVideo ffmpeg({dir});
  engine.Provide<engine::VideoBackend>(ffmpeg);
  const auto good = ReadFile(MakeClip("good.mp4", {64, 36, 10, 10}));
  std::vector<uint8_t> corrupt = good;
  const std::string mdat = "mdat";
  auto at = std::search(corrupt.begin(), corrupt.end(), mdat.begin(), mdat.end());
  ASSERT_NE(at, corrupt.end());
  // Starting four bytes on keeps the tag itself, and everything before it, intact; only what
  // follows is replaced. The pattern is the offset times 37 cut to a byte: offset 4 gives 148,
  // offset 7 gives 259 and so 3.
  for (auto it = at + 4; it != corrupt.end(); ++it) *it = static_cast<uint8_t>((it - at) * 37);
  const std::string note = "not a video";
  struct Case {
    std::filesystem::path file;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {WriteFile("corrupt.mp4", corrupt), "damaged"},
      {WriteFile("truncated.mp4", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}), ""},
      {WriteFile("note.mp4", {note.begin(), note.end()}), "not a video"},
      {MakeClip("huge.mp4", {4112, 16, 1, 10}), "picture size 4112x16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    errors.clear();
    player->source = "url";
    player->url = c.file.string();
    player->Play();
    // Frames of playing, each after the worker has done what it can; a failed
    // stream is gone with the error.
    for (int i = 0; i < 20 && !player->HasError(); ++i) {
      // The loop's condition has just ruled out an error, so the stream behind this pointer still
      // exists. After an error it must not be touched.
      ffmpeg.last->WaitIdle();
      engine.Frame(1.f / 10);
    }
    // Five more frames after the failure would bring out a second error line, which the count
    // below does not allow.
    Frames(5);
    EXPECT_TRUE(player->HasError());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("video: " + c.file.string() + ": ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
}

}  // namespace
}  // namespace videotest

namespace videotest {
namespace {

// A stream that keeps its own pictures, as the browser's video element does:
// it never hands over frames and draws into the texture it is given.
struct SelfDrawingStream : engine::VideoStream {
  // The counter passes zero once, on the third call, and then runs negative, so later calls leave
  // the state alone.
  void Advance(float) override {
    if (--framesToReady == 0) state = State::Ready;
  }
  State GetState() const override { return state; }
  std::string Error() const override { return {}; }
  engine::VideoInfo Info() const override { return {320, 180, 0, 3}; }
  bool TakeFrame(double, engine::VideoFrame&) override { return false; }
  bool Ended() const override { return false; }
  bool DrawsItself() const override { return true; }
  // The size reads 0x0 until the stream is ready, so a player that makes its texture too early
  // would be noticed.
  void PictureSize(int& w, int& h) const override {
    w = state == State::Ready ? width : 0;
    h = state == State::Ready ? height : 0;
  }
  bool DrawInto(uint32_t gl) override {
    drawnInto.push_back(gl);
    return true;
  }
  void SetPlaying(bool on) override { playingAsked.push_back(on); }

  int framesToReady = 3;
  int width = 200, height = 100;
  State state = State::Preparing;
  std::vector<uint32_t> drawnInto;
  std::vector<bool> playingAsked;
};

struct SelfDrawingVideo : engine::VideoBackend {
  using VideoBackend::VideoBackend;
  // Every Open makes a new stream and moves the pointer to it; a reference taken from an earlier
  // one does not follow.
  std::unique_ptr<engine::VideoStream> Open(const std::filesystem::path&,
                                            const engine::VideoStreamOptions&) override {
    auto s = std::make_unique<SelfDrawingStream>();
    last = s.get();
    return s;
  }
  SelfDrawingStream* last = nullptr;
};

// The renderer's view: its own ids, GL names behind them, and the first
// pixels each texture was made with.
struct GlTextures : RecordingTextures {
  // The pixels are read here, so this version needs at least one RGBA pixel and cannot take null.
  // Counting and ids stay with the base.
  uint32_t Create(int w, int h, const uint8_t* rgba) override {
    firstPixel = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return RecordingTextures::Create(w, h, rgba);
  }
  // The offset of 100 makes a GL name differ from the player's id, so a player that passed its own
  // id to the stream would fail. An id that is not alive gives 0.
  uint32_t GlTexture(uint32_t id) const override { return sizes.count(id) ? id + 100 : 0; }
  std::vector<uint8_t> firstPixel;
};

// The stream becomes ready on its third Advance, one per frame: no texture after two frames, one
// after the third. From then on the drawing count tells whether the player asks for pictures only
// while it plays.
TEST_F(PlayerFixture, AStreamThatDrawsItselfGetsATextureOfItsSizeAndFollowsPlayAndPause) {
  SelfDrawingVideo selfDrawing({dir});
  engine.Provide<engine::VideoBackend>(selfDrawing);
  GlTextures textures;
  engine.Provide<engine::TextureUploader>(textures);
  player->source = "url";
  player->url = WriteFile("cached.mp4", {1, 2, 3}).string();
  player->Prepare();
  SelfDrawingStream& stream = *selfDrawing.last;
  Frames(2);
  EXPECT_EQ(player->Texture(), 0u) << "no texture before the stream knows its size";
  Frames(1);
  ASSERT_TRUE(player->IsPrepared());
  ASSERT_NE(player->Texture(), 0u);
  EXPECT_EQ(textures.sizes[player->Texture()], std::make_pair(200, 100));
  EXPECT_EQ(textures.firstPixel, (std::vector<uint8_t>{0, 0, 0, 255})) << "opaque black, as the bars";
  ASSERT_EQ(stream.drawnInto.size(), 1u) << "the first picture shows at once";
  EXPECT_EQ(stream.drawnInto[0], player->Texture() + 100) << "drawn into the GL texture behind the player's";
  Frames(5);
  EXPECT_EQ(stream.drawnInto.size(), 1u) << "not playing: nothing more is drawn";

  player->Play();
  // One picture was drawn on becoming ready and four more follow in these frames, hence five.
  Frames(4);
  EXPECT_EQ(stream.drawnInto.size(), 5u);
  EXPECT_EQ(player->FramesShown(), 5);
  player->Pause();
  Frames(4);
  EXPECT_EQ(stream.drawnInto.size(), 5u);
  // Three entries in all show that the stream is told about changes and not once per frame.
  EXPECT_EQ(stream.playingAsked, (std::vector<bool>{false, true, false}))
      << "held when opened, then as the player is";

  // A new source of another size keeps the texture's id and resizes it.
  const uint32_t id = player->Texture();
  player->Prepare();
  // Prepare has opened a new stream, so the width is set through the backend's pointer and not the
  // older reference. It is in time because the size is read only when the stream is ready, three
  // frames later. The height stays at 100.
  selfDrawing.last->width = 64;
  Frames(3);
  EXPECT_EQ(player->Texture(), id);
  EXPECT_EQ(textures.sizes[id], std::make_pair(64, 100));
  EXPECT_EQ(textures.uploads, 2) << "one make, one resize; the pictures never pass through memory";
  engine.Withdraw<engine::TextureUploader>(textures);
  engine.Provide<engine::VideoBackend>(*video);
}

}  // namespace
}  // namespace videotest
