// The window's own events drive the app's lifecycle signal: off the screen it
// pauses, back on it it resumes.

#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/AppLifecycle.h"
#include "engine/input/InputState.h"

namespace engine {
namespace {

TEST(SdlPlatformTest, AMinimisedOrHiddenWindowPausesTheAppAndARestoredOrShownOneResumesIt) {
  SdlPlatform platform;
  SdlWindowOptions options;
  options.vsync = false;
  ASSERT_TRUE(platform.Open(options));
  InputState input(540, 960);
  AppLifecycle app;
  ASSERT_TRUE(platform.PumpEvents(input, app));  // the window's opening events
  app.Resume();

  struct Case {
    Uint8 event;
    bool paused;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_MINIMIZED, true}, {SDL_WINDOWEVENT_RESTORED, false},
      {SDL_WINDOWEVENT_HIDDEN, true},    {SDL_WINDOWEVENT_SHOWN, false},
      {SDL_WINDOWEVENT_MINIMIZED, true}, {SDL_WINDOWEVENT_FOCUS_LOST, true},
      {SDL_WINDOWEVENT_MAXIMIZED, false},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = c.event;
    e.window.windowID = SDL_GetWindowID(platform.Window().Handle());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(platform.PumpEvents(input, app));
    EXPECT_EQ(app.Paused(), c.paused) << int(c.event);
  }
}

}  // namespace
}  // namespace engine
