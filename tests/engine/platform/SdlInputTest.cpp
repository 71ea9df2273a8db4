/*
 * Checks how SDL events become the game's pointer, touches and back key. The helpers build raw
 * events, Handle translates them and says whether it took them, and a frame then applies what is
 * queued so that the input state can be asked. Without that frame, the state would not yet show
 * the event. Positions come out in drawable pixels with y counted from the bottom.
 */
#include "engine/platform/sdl/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/InputState.h"

namespace engine {
namespace {

// A window of 270 x 480 points whose drawable has twice as many pixels.
class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() { sdl.SetSizes(270, 480, 540, 960); }

  // A `which` of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
  SDL_Event Button(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  SDL_Event Motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  // SDL gives finger positions as fractions of the window, 0 to 1, unlike the mouse's window
  // points.
  SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  SDL_Event Key(SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
  }
  void Frame() { input.ApplyEvents(); }

  SdlInput sdl;
  InputState input{540, 960};
};

TEST_F(SdlInputTest, MouseIsThePointerInDrawablePixelsFromTheBottomLeft) {
  EXPECT_TRUE(sdl.Handle(Button(SDL_MOUSEBUTTONDOWN, 10, 40), input));
  Frame();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(input.MousePosition().x, 21.f);          // (10 + 0.5) * 2
  EXPECT_FLOAT_EQ(input.MousePosition().y, 960.f - 81.f);  // rows counted from the top
  sdl.Handle(Motion(60, 40), input);
  Frame();
  EXPECT_GT(input.GetAxis("Mouse X"), 0.f);
  sdl.Handle(Button(SDL_MOUSEBUTTONUP, 60, 40), input);
  Frame();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  // Only the left button is the pointer.
  EXPECT_FALSE(sdl.Handle(Button(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), input));
}

TEST_F(SdlInputTest, EachContactReachesTheGameOnce) {
  // SDL's mouse copy of a touch is dropped; the touch itself drives the pointer.
  EXPECT_FALSE(sdl.Handle(Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID), input));
  EXPECT_FALSE(sdl.Handle(Motion(20, 10, SDL_TOUCH_MOUSEID), input));
  // ... and its touch copy of the mouse as well.
  EXPECT_FALSE(sdl.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID), input));
  // The refused copies must not even be queued, or they would show up in the next frame.
  EXPECT_EQ(input.PendingEvents(), 0u);

  EXPECT_TRUE(sdl.Handle(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.75f), input));
  Frame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  // 0.25 * 540 is 135, and y is flipped: (1 - 0.75) * 960 is 240.
  EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 135.f);
  EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 240.f);
  EXPECT_TRUE(input.GetMouseButtonDown(0));  // the first finger is the pointer
}

TEST_F(SdlInputTest, FingersGetSmallIdsThatAreReusedOnceFree) {
  sdl.Handle(Finger(SDL_FINGERDOWN, 500, 0.1f, 0.1f), input);
  sdl.Handle(Finger(SDL_FINGERDOWN, 777, 0.9f, 0.9f), input);
  Frame();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(input.GetTouch(1).fingerId, 1);

  sdl.Handle(Finger(SDL_FINGERMOTION, 500, 0.2f, 0.1f), input);
  sdl.Handle(Finger(SDL_FINGERUP, 500, 0.2f, 0.1f), input);
  Frame();
  // A lifted finger stays in the list for the frame that reports its end, though the SDL side has
  // already let go of its id.
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(sdl.FingersDown(), 1);
  // This extra frame drops the ended touch, leaving finger 777 at index 0; the new finger
  // therefore appears at index 1, although its id is 0.
  Frame();
  sdl.Handle(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f), input);
  Frame();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(1).fingerId, 0);  // the freed id comes back first
  // A finger we never saw go down is ignored.
  EXPECT_FALSE(sdl.Handle(Finger(SDL_FINGERUP, 31337, 0.5f, 0.5f), input));
}

TEST_F(SdlInputTest, EscapeAndTheAndroidBackKeyAreTheBackKey) {
  EXPECT_TRUE(sdl.Handle(Key(SDL_SCANCODE_ESCAPE), input));
  Frame();
  EXPECT_TRUE(input.BackPressed());
  EXPECT_TRUE(sdl.Handle(Key(SDL_SCANCODE_AC_BACK), input));
  Frame();
  EXPECT_TRUE(input.BackPressed());
  EXPECT_FALSE(sdl.Handle(Key(SDL_SCANCODE_ESCAPE, 1), input));  // held keys repeat
  EXPECT_FALSE(sdl.Handle(Key(SDL_SCANCODE_A), input));
  // With nothing new queued, this frame ends the earlier press; had the repeat or the A key been
  // taken, the back key would still read as pressed.
  Frame();
  EXPECT_FALSE(input.BackPressed());
}

}  // namespace
}  // namespace engine
