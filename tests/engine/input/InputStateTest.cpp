/*
 * Feeds pointer, touch and back events into an InputState and checks what a game would read in
 * each frame. Events wait in a queue until ApplyEvents, which stands for the start of a frame: it
 * takes in as many as one frame may show and leaves the rest for later calls. The parameterised
 * tests run the same gestures once as a mouse and once as a finger, since both must give the same
 * primary pointer. The other tests call the touch functions directly or use a default script.
 */
#include "engine/input/InputState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/ScriptedInput.h"
#include "tests/support/LogCapture.h"

using engine::InputState;
using engine::ScriptedInput;
using engine::TouchPhase;
using engine::Vec2;
using Source = engine::ScriptedInput::Source;

namespace {

// What the game reads of the primary pointer in one frame.
struct PointerFrame {
  bool held, down, up;
  // Lets EXPECT_EQ compare single frames and whole vectors of them.
  bool operator==(const PointerFrame&) const = default;
};

// Reading changes nothing the tests rely on: down and up last until the next ApplyEvents, not
// until they are read.
PointerFrame Read(const InputState& in) {
  return {in.GetMouseButton(0), in.GetMouseButtonDown(0), in.GetMouseButtonUp(0)};
}

// GoogleTest finds this through the type's namespace and prints it on a mismatch; without it a
// failure would show raw bytes.
std::ostream& operator<<(std::ostream& os, const PointerFrame& f) {
  return os << "{held " << f.held << ", down " << f.down << ", up " << f.up << "}";
}

// The script is built from input, so input has to be declared first: members are constructed in
// declaration order.
class PointerSourceTest : public ::testing::TestWithParam<Source> {
 protected:
  InputState input{1080, 1920};
  ScriptedInput script{input, GetParam(), 3};
};

INSTANTIATE_TEST_SUITE_P(Sources, PointerSourceTest,
                         ::testing::Values(Source::Mouse, Source::Touch), [](const auto& info) {
                           return info.param == Source::Mouse ? "Mouse" : "Touch";
                         });

// A press reads held and down in its first frame, held alone in the next, and a release reads up
// without held. The fourth frame, with nothing queued, shows that up does not linger.
TEST_P(PointerSourceTest, PressAndReleaseEachLastOneFrame) {
  script.Press(500, 300);
  input.ApplyEvents();
  EXPECT_EQ(Read(input), (PointerFrame{true, true, false}));
  EXPECT_EQ(input.MousePosition(), Vec2(500, 300));
  input.ApplyEvents();
  EXPECT_EQ(Read(input), (PointerFrame{true, false, false}));
  script.Release();
  input.ApplyEvents();
  EXPECT_EQ(Read(input), (PointerFrame{false, false, true}));
  input.ApplyEvents();
  EXPECT_EQ(Read(input), (PointerFrame{false, false, false}));
  EXPECT_FALSE(input.GetMouseButton(1));
}

// Two taps are four changes of the button, and a frame shows one of them. They therefore spread
// over four calls, and the fifth reads idle. The position must keep pace with the changes: the
// first press still reports 100, 100 although the second tap was already queued.
TEST_P(PointerSourceTest, TapsWithinOneFrameAreNeitherLostNorMerged) {
  script.Tap(100, 100);
  script.Tap(200, 200);
  std::vector<PointerFrame> frames;
  std::vector<Vec2> pressAt;
  for (int i = 0; i < 5; ++i) {
    input.ApplyEvents();
    frames.push_back(Read(input));
    if (input.GetMouseButtonDown(0)) pressAt.push_back(input.MousePosition());
  }
  std::vector<PointerFrame> expected = {{true, true, false},
                                        {false, false, true},
                                        {true, true, false},
                                        {false, false, true},
                                        {false, false, false}};
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(pressAt, (std::vector<Vec2>{{100, 100}, {200, 200}}));
  EXPECT_EQ(input.PendingEvents(), 0u);
}

TEST_P(PointerSourceTest, AxisIsMovementSinceLastFrameAndIgnoresTheJumpToAPress) {
  script.Press(100, 500);  // from wherever the pointer was: not a drag
  input.ApplyEvents();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.f);
  script.Move(150, 500);
  script.Move(200, 520);
  input.ApplyEvents();
  // The moves add up to 50 + 50 = 100 pixels. At a width of 1080 no scaling applies, so the axis
  // reads 100 * 0.1 = 10.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 100 * 0.1f);  // both moves, reference width
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 20 * 0.1f);
  input.ApplyEvents();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.f);
  script.Move(180, 520);
  input.ApplyEvents();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), -20 * 0.1f);
}

TEST_P(PointerSourceTest, AxisDependsOnTheFractionOfTheWidthDraggedNotOnPixels) {
  for (int width : {540, 720, 1080, 1440, 2160}) {
    SCOPED_TRACE(width);
    // At width 540 the drag is 54 pixels, which scales by 1080 / 540 to 108 and reads 10.8. At
    // 2160 it is 216 pixels, halved to the same 108. The tolerance allows for float rounding in
    // these products.
    script.Resize(width, width * 16 / 9);
    script.Press(0.25f * width, 400);
    input.ApplyEvents();
    script.Move(0.35f * width, 400);  // a tenth of the screen to the right
    input.ApplyEvents();
    EXPECT_NEAR(input.GetAxis("Mouse X"), 0.1f * 1080 * 0.1f, 1e-3f);
    EXPECT_EQ(input.ScreenWidth(), width);
    // The pointer is let go before the next width, so each round begins with a fresh press whose
    // jump does not count as movement.
    script.Release();
    input.ApplyEvents();
  }
}

TEST(InputStateTest, TouchPhasesAndFingerIds) {
  InputState input;
  input.TouchBegin(7, 100, 200);
  input.ApplyEvents();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 7);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);

  input.ApplyEvents();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

  input.TouchMove(7, 130, 190);
  input.ApplyEvents();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(30, -10));

  // A second finger is listed after the first and does not move the pointer.
  input.TouchBegin(2, 900, 900);
  // A move in the frame of the touch's beginning does not replace its phase, which still reads
  // Began below.
  input.TouchMove(2, 950, 900);
  input.ApplyEvents();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 7);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(input.GetTouch(1).fingerId, 2);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(input.MousePosition(), Vec2(130, 190));
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.f);

  // Lifting the primary finger releases the pointer; the finger is still listed this frame.
  input.TouchEnd(7);
  // An ended finger keeps its place at index 0 for one more frame, so its Ended phase can be seen;
  // after the next call finger 2 moves up to index 0.
  input.ApplyEvents();
  EXPECT_EQ(Read(input), (PointerFrame{false, false, true}));
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  input.ApplyEvents();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 2);
  EXPECT_FALSE(input.GetMouseButton(0));  // the remaining finger does not take over mid-gesture

  // The cancelled finger is still listed first in this frame, so the new one is at index 1. Finger
  // 4 becomes the primary pointer because no other finger is down any more.
  input.TouchCancel(2);
  input.TouchBegin(4, 10, 10);
  input.ApplyEvents();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(input.GetTouch(1).fingerId, 4);
  EXPECT_EQ(Read(input), (PointerFrame{true, true, false}));  // a fresh gesture's first finger
}

TEST(InputStateTest, TouchThatBeginsAndEndsInOneFrameIsSeenBegunThenEnded) {
  InputState input;
  input.TouchBegin(1, 50, 50);
  // The end is held back by one frame; applied at once, it would hide the Began phase.
  input.TouchEnd(1);
  input.ApplyEvents();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  input.ApplyEvents();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  input.ApplyEvents();
  EXPECT_EQ(input.TouchCount(), 0);
}

TEST(InputStateTest, OverUIAsksTheHookAtThePointerOrTheFinger) {
  InputState input;
  input.TouchBegin(5, 100, 1800);
  input.ApplyEvents();
  EXPECT_FALSE(input.IsPointerOverUI());  // no UI layer, nothing is over it
  EXPECT_FALSE(input.IsPointerOverUI(5));

  std::vector<Vec2> asked;
  input.SetPointerOverUIHook([&](Vec2 p) {
    asked.push_back(p);
    return p.y > 1700;  // a bar along the top
  });
  EXPECT_TRUE(input.IsPointerOverUI());
  EXPECT_TRUE(input.IsPointerOverUI(5));
  EXPECT_FALSE(input.IsPointerOverUI(6));  // no such finger
  // Three questions reached the input but the hook was asked twice: the unknown finger 6 is
  // answered without it.
  EXPECT_EQ(asked, (std::vector<Vec2>{{100, 1800}, {100, 1800}}));

  input.TouchBegin(6, 300, 200);
  input.ApplyEvents();
  EXPECT_TRUE(input.IsPointerOverUI());  // the pointer follows finger 5 only
  // Finger 6 exists now, and its height of 200 is below the hook's limit of 1700.
  EXPECT_FALSE(input.IsPointerOverUI(6));
}

TEST(InputStateTest, BackPressesAreSeenOnePerFrame) {
  InputState input;
  ScriptedInput script(input);
  script.Back();
  script.Back();
  std::vector<bool> seen;
  for (int i = 0; i < 3; ++i) {
    input.ApplyEvents();
    seen.push_back(input.BackPressed());
  }
  // Two presses queued together show in two successive frames, and the third frame has none left.
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST(InputStateTest, UnknownAxisReadsZeroAndIsLoggedOnce) {
  // Capturing starts before the first read, so a message from either read is counted.
  testing_support::LogCapture errors(testing_support::kAllLevels);
  InputState input;
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.f);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.f);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Horizontal"), std::string::npos);
}

}  // namespace
