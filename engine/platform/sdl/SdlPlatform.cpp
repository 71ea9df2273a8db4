/*
 * Joins the window, the input translator and the frame clock for the app's main loop. Open starts
 * SDL's events before the window, then records the sizes. PumpEvents acts on quit and on size or
 * visibility changes itself and leaves other events to the translator. A size change sets a flag
 * that lasts until TakeResized or a successful Open clears it.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include "engine/core/AppLifecycle.h"
#include "engine/core/Log.h"
#include "engine/input/InputState.h"

namespace engine {

namespace {
// The first frame has no previous one to measure from.
constexpr float kFirstFrameTime = 1.f / 60.f;
}  // namespace

SdlPlatform::~SdlPlatform() { Close(); }

bool SdlPlatform::Open(const SdlWindowOptions& options) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    Log::Error("platform: SDL events failed: ", SDL_GetError());
    return false;
  }
  // Set before the window opens, so that Close undoes the event subsystem if the window fails.
  eventsInitialised = true;
  // Touches are handled as touches; SDL's copies as mouse events are filtered
  // by their id, and it should not make touches out of the mouse either.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (!window.Open(options)) {
    Close();
    return false;
  }
  ReadSizes();
  // The first reading differs from the initial 0 x 0 and would otherwise count as a resize.
  resized = false;
  return true;
}

void SdlPlatform::Close() {
  window.Close();
  if (eventsInitialised) {
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    eventsInitialised = false;
  }
}

void SdlPlatform::ReadSizes() {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  if (window.Handle()) SDL_GetWindowSize(window.Handle(), &ww, &wh);
  window.DrawableSize(dw, dh);
  // Compared before the new size is stored, or no change would ever show.
  if (dw != drawableWidth || dh != drawableHeight) resized = true;
  drawableWidth = dw;
  drawableHeight = dh;
  sdlInput.SetSizes(ww, wh, dw, dh);
}

bool SdlPlatform::PumpEvents(InputState& input, AppLifecycle& app) {
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The event is a union, so the window field is read only for window events; the others get a
    // value that matches no window case.
    const Uint8 windowEvent = e.type == SDL_WINDOWEVENT ? e.window.event : static_cast<Uint8>(SDL_WINDOWEVENT_NONE);
    if (e.type == SDL_QUIT) {
      running = false;
    } else if (windowEvent == SDL_WINDOWEVENT_SIZE_CHANGED) {
      ReadSizes();
      if (resized) input.Resize(drawableWidth, drawableHeight);
    } else if (windowEvent == SDL_WINDOWEVENT_MINIMIZED || windowEvent == SDL_WINDOWEVENT_HIDDEN) {
      app.Pause();
    } else if (windowEvent == SDL_WINDOWEVENT_RESTORED || windowEvent == SDL_WINDOWEVENT_MAXIMIZED ||
               windowEvent == SDL_WINDOWEVENT_SHOWN) {
      app.Resume();
    } else {
      sdlInput.Handle(e, input);
    }
  }
  return running;
}

bool SdlPlatform::TakeResized() {
  const bool was = resized;
  resized = false;
  return was;
}

float SdlPlatform::WaitNextFrame(int targetFrameRate) {
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  uint64_t now = SDL_GetPerformanceCounter();
  if (targetFrameRate > 0 && lastFrame != 0) {
    const uint64_t period = frequency / static_cast<uint64_t>(targetFrameRate);
    if (nextFrame == 0) nextFrame = lastFrame + period;
    if (now < nextFrame) {
      // The division rounds down: at 1,000,000 ticks a second, 5,700 ticks left give a 5 ms delay,
      // and the remainder is not waited for.
      const uint64_t ms = (nextFrame - now) * 1000 / frequency;
      if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
      now = SDL_GetPerformanceCounter();
    }
    // Steps from the old boundary, not from now, so a slightly early or late wake does not shift
    // later frames.
    nextFrame += period;
    if (now > nextFrame) nextFrame = now + period;  // a stall: start the schedule again
  } else {
    // Forgetting the boundary lets a later paced call begin afresh from the last frame.
    nextFrame = 0;
  }
  const float dt = lastFrame == 0 ? kFirstFrameTime
                                  : static_cast<float>(static_cast<double>(now - lastFrame) /
                                                       static_cast<double>(frequency));
  lastFrame = now;
  return dt;
}

}  // namespace engine
