// Fitting a picture inside a target: bars on the right sides, centred, exact
// for equal aspects, never empty for a usable size.

#include "engine/video/Letterbox.h"

#include <gtest/gtest.h>

namespace {

using engine::FitInside;
using engine::VideoRect;

TEST(LetterboxTest, FitsWideAndTallPicturesInside) {
  struct Case {
    const char* name;
    int w, h, tw, th;
    VideoRect want;
  };
  const Case cases[] = {
      {"same aspect", 1280, 720, 640, 360, {0, 0, 640, 360}},
      {"wide in portrait: bars above and below", 1280, 720, 1080, 1920, {0, 656, 1080, 608}},
      {"tall in landscape: bars left and right", 720, 1280, 1920, 1080, {656, 0, 608, 1080}},
      {"square in wide", 100, 100, 300, 100, {100, 0, 100, 100}},
      {"same aspect, small", 2, 1, 10, 5, {0, 0, 10, 5}},
      {"odd leftover goes below", 16, 9, 100, 100, {0, 22, 100, 56}},
      {"a sliver stays one pixel", 10000, 1, 100, 100, {0, 49, 100, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitInside(c.w, c.h, c.tw, c.th), c.want);
  }
}

TEST(LetterboxTest, EmptyForSizesThatAreNotPositive) {
  EXPECT_EQ(FitInside(0, 10, 100, 100), VideoRect{});
  EXPECT_EQ(FitInside(10, 10, 100, -1), VideoRect{});
}

}  // namespace
