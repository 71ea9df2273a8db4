// The FFmpeg decoder on clips we make: every picture comes out at the asked
// size, in order, and again after a rewind; fitted pictures have black bars
// where the letterbox says; damaged, cut, foreign and oversized files are
// refused with a reason that names the file.

#include "engine/video/FfmpegDecoder.h"

#include <cstdlib>

#include "engine/video/Letterbox.h"
#include "tests/engine/video/VideoFixture.h"

namespace videotest {
namespace {

using engine::ClipShape;
using engine::FfmpegDecoder;
using engine::VideoDecoder;
using engine::VideoFrame;

// What one run through a clip showed. Only the first picture is kept whole, for pixel checks; the
// rest are judged as they pass.
struct Decoded {
  int frames = 0;
  bool sizesRight = true;
  bool inOrder = true;
  bool ended = false;  // stopped at End rather than Error
  std::string error;
  VideoFrame first;
};

// Reads from wherever the decoder stands until it reports something other than a picture. The size
// given is the expected output size, which differs from the clip's own when pictures are fitted.
Decoded DecodeAll(FfmpegDecoder& decoder, int width, int height) {
  Decoded d;
  VideoFrame frame;
  // Below zero, so a first picture at time 0 passes the strict order check.
  double last = -1;
  // The bound keeps a decoder that never ends from hanging the test; in that case ended stays
  // false and error stays empty.
  for (int guard = 0; guard < 10000; ++guard) {
    const VideoDecoder::Result r = decoder.Read(frame);
    if (r != VideoDecoder::Result::Frame) {
      d.ended = r == VideoDecoder::Result::End;
      d.error = decoder.Error();
      break;
    }
    // The buffer must hold exactly four bytes per pixel with no row padding, 57600 for 160 x 90,
    // because Pixel computes its offsets that way.
    if (frame.width != width || frame.height != height ||
        frame.rgba.size() != static_cast<size_t>(width) * height * 4)
      d.sizesRight = false;
    // Two pictures with the same time also count as out of order.
    if (frame.time <= last) d.inOrder = false;
    last = frame.time;
    if (d.frames++ == 0) d.first = frame;
  }
  return d;
}

// Points into the frame's own buffer, so it is valid only as long as the frame. In a 160 wide
// picture (80, 45) is at byte (45 x 160 + 80) x 4 = 29120. The caller keeps x and y in range.
const uint8_t* Pixel(const VideoFrame& f, int x, int y) {
  return f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4;
}

// Nearly black will do, as conversion and compression may shift a value slightly, but alpha must
// be fully opaque.
bool IsBlack(const uint8_t* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8 && p[3] == 255; }

using FfmpegDecoderTest = VideoFixture;

TEST_F(FfmpegDecoderTest, DecodesEveryPictureAtItsSizeAndAgainAfterRewind) {
  const ClipShape shape{160, 90, 30, 15};
  const auto clip = MakeClip("clip.mp4", shape);
  FfmpegDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.Error();
  EXPECT_EQ(decoder.Info().width, 160);
  EXPECT_EQ(decoder.Info().height, 90);
  EXPECT_NEAR(decoder.Info().frameRate, 15, 1e-6);
  // 30 pictures at 15 a second last 2 s; the tolerance is just over one picture's length, 1/15 s.
  EXPECT_NEAR(decoder.Info().duration, 2.0, 0.07);

  Decoded pass = DecodeAll(decoder, 160, 90);
  EXPECT_TRUE(pass.ended) << pass.error;
  EXPECT_EQ(pass.frames, 30);
  EXPECT_TRUE(pass.sizesRight);
  EXPECT_TRUE(pass.inOrder);
  EXPECT_NEAR(pass.first.time, 0, 1e-9);
  // The first picture is the animation's first, give or take the compression.
  std::vector<unsigned char> drawn(160 * 90 * 4);
  engine::ClipEncoder::Draw(shape, 0, drawn.data());
  // Two opposite corners and the middle, so a flipped or shifted picture has little chance of
  // matching. Alpha is left out of the comparison.
  for (auto [x, y] : {std::pair{10, 10}, {80, 45}, {150, 80}}) {
    const uint8_t* got = Pixel(pass.first, x, y);
    const unsigned char* want = drawn.data() + (y * 160 + x) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 40) << x << "," << y << " channel " << c;
  }

  // The same decoder has already reached its end, so this also shows that a rewind brings it back
  // from there.
  ASSERT_TRUE(decoder.Rewind()) << decoder.Error();
  Decoded again = DecodeAll(decoder, 160, 90);
  EXPECT_EQ(again.frames, 30);
  EXPECT_NEAR(again.first.time, 0, 1e-9);
}

TEST_F(FfmpegDecoderTest, FitsPicturesInsideTheOutputWithBlackBars) {
  struct Case {
    const char* name;
    ClipShape shape;
    int outW, outH;
  };
  const Case cases[] = {
      {"wide into square", {160, 90, 3, 15}, 100, 100},
      {"tall into square", {90, 160, 3, 15}, 100, 100},
      {"wide into portrait", {320, 180, 3, 15}, 90, 160},
      {"same aspect, larger", {160, 90, 3, 15}, 320, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clip = MakeClip(std::string(c.name) + ".mp4", c.shape);
    FfmpegDecoder decoder;
    decoder.SetOutputSize(c.outW, c.outH);
    ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.Error();
    Decoded d = DecodeAll(decoder, c.outW, c.outH);
    EXPECT_EQ(d.frames, 3);
    ASSERT_TRUE(d.sizesRight);
    // The bars are expected where the shared letterbox function puts them: 160 x 90 into 100 x 100
    // keeps the full width and about 56 rows, leaving some 22 above and below. The last case fills
    // its output, so it has no bar pixels to check.
    const engine::VideoRect fit = engine::FitInside(c.shape.width, c.shape.height, c.outW, c.outH);
    for (int y = 0; y < c.outH; ++y) {
      for (int x = 0; x < c.outW; ++x) {
        const bool inside = x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height;
        // The picture's own edge pixels may blend; test a pixel in from each border.
        const bool deepInside = x > fit.x && x < fit.x + fit.width - 1 && y > fit.y &&
                                y < fit.y + fit.height - 1;
        if (!inside) {
          ASSERT_TRUE(IsBlack(Pixel(d.first, x, y))) << "bar pixel " << x << "," << y;
        } else if (deepInside) {
          // Holds only while the drawn animation has no near-black pixels in its first picture.
          ASSERT_FALSE(IsBlack(Pixel(d.first, x, y))) << "picture pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(FfmpegDecoderTest, RefusesBadFilesWithAReason) {
  const auto good = ReadFile(MakeClip("good.mp4", {160, 90, 30, 15}));
  ASSERT_GT(good.size(), 1000u);

  // The picture data after the index, overwritten with noise.
  std::vector<uint8_t> corrupt = good;
  const std::string mdat = "mdat";
  auto at = std::search(corrupt.begin(), corrupt.end(), mdat.begin(), mdat.end());
  ASSERT_NE(at, corrupt.end());
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::srand(7);
  // Starts after the four letters of the box name, so all that comes before the picture data stays
  // intact and the damage is in the data alone.
  for (auto it = at + 4; it != corrupt.end(); ++it) *it = static_cast<uint8_t>(std::rand());

  // Keeps the first 60 percent of the bytes.
  const std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() * 6 / 10));
  const std::string text = "Sundae Rush: this is a note, not a video.\n";
  // Files that would make FFmpeg open another file: a playable clip, named.
  const std::string goodPath = (dir / "good.mp4").string();
  // The clip named here plays well, so if the list were followed the decoder would reach a normal
  // end and the test would fail.
  const std::string playlist = "#EXTM3U\n#EXTINF:2,\n" + goodPath + "\n#EXT-X-ENDLIST\n";
  const std::string concat = "ffconcat version 1.0\nfile '" + goodPath + "'\n";
  std::vector<uint8_t> noise(4096);
  for (auto& b : noise) b = static_cast<uint8_t>(std::rand());

  struct Case {
    std::string name;
    std::filesystem::path path;
    std::string reason;  // part of the error
  };
  // The wide and tall clips are properly encoded, so their size is the only ground for refusing
  // them. The folder exists, yet must be reported like a missing file.
  const std::vector<Case> cases = {
      {"corrupt", WriteFile("corrupt.mp4", corrupt), "damaged"},
      {"truncated", WriteFile("truncated.mp4", truncated), "truncated"},
      {"text", WriteFile("note.mp4", {text.begin(), text.end()}), "not a video"},
      {"noise", WriteFile("noise.mp4", noise), "not a video"},
      {"a playlist of a good clip", WriteFile("list.m3u8", {playlist.begin(), playlist.end()}), "not a video"},
      {"a concat list of a good clip", WriteFile("list.ffconcat", {concat.begin(), concat.end()}), "not a video"},
      {"empty", WriteFile("empty.mp4", {}), "not a video"},
      {"too wide", MakeClip("wide.mp4", {4112, 16, 2, 15}), "picture size 4112x16"},
      {"too tall", MakeClip("tall.mp4", {16, 4112, 2, 15}), "picture size 16x4112"},
      {"missing", dir / "missing.mp4", "no such file"},
      {"a folder", dir, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FfmpegDecoder decoder;
    std::string error;
    // A bad file may be refused on opening or only once its pictures are read. Either is accepted,
    // as long as reading does not come to a normal end and the reason is given.
    if (decoder.OpenFile(c.path)) {
      Decoded d = DecodeAll(decoder, 160, 90);
      EXPECT_FALSE(d.ended) << "read " << d.frames << " pictures to the end";
      error = d.error;
    } else {
      error = decoder.Error();
    }
    // The path and a colon must appear as well as the reason, so a message tells which file was at
    // fault.
    EXPECT_NE(error.find(c.path.string() + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(FfmpegDecoderTest, OpensFromMemoryTheSameAsFromAFile) {
  const auto bytes = ReadFile(MakeClip("clip.mp4", {64, 36, 5, 10}));
  FfmpegDecoder decoder;
  // The name passed with the bytes stands in the error where a path would.
  ASSERT_TRUE(decoder.OpenMemory(bytes, "clip in memory")) << decoder.Error();
  EXPECT_EQ(DecodeAll(decoder, 64, 36).frames, 5);
  const std::vector<uint8_t> half(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  // Reuses a decoder that has just played a whole clip, so the error checked next must come from
  // this second opening.
  EXPECT_FALSE(decoder.OpenMemory(half, "half a clip"));
  EXPECT_EQ(decoder.Error().rfind("half a clip: ", 0), 0u) << decoder.Error();
}

}  // namespace
}  // namespace videotest
