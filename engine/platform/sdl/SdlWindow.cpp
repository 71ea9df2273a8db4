#include "engine/platform/sdl/SdlWindow.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/sdl/QuietStderr.h"

namespace engine {

namespace {
constexpr const char* kNoDisplayHint =
    "Run it in a desktop session, or under Xvfb (xvfb-run -a scripts/play); "
    "for screenshots without one, set SDL_VIDEODRIVER=offscreen.";
}  // namespace

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Offscreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

bool SdlWindow::Open(const SdlWindowOptions& options) {
  Close();
  // The video subsystem is reference counted by SDL, so the window can come and
  // go independently of audio or input. The probe of each video driver prints
  // its own failures; what matters is said below in one line.
  int status = 0;
  {
    QuietStderr quiet;
    status = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (status != 0) {
    Log::Error("window: no display (", SDL_GetError(), "). ", kNoDisplayHint);
    return false;
  }
  videoInitialised = true;
  // Without a display SDL falls back to drawing off screen: a window nobody
  // sees, running flat out. That is wanted only when asked for by name.
  if (Offscreen() && !SDL_getenv("SDL_VIDEODRIVER")) {
    Log::Error("window: no display. ", kNoDisplayHint);
    Close();
    return false;
  }
  // Multisampling first; a driver without it still gets a plain context.
  if (options.msaaSamples > 1 && CreateContext(options, options.msaaSamples, false)) return true;
  if (CreateContext(options, 0, true)) return true;
  Close();
  return false;
}

bool SdlWindow::CreateContext(const SdlWindowOptions& options, int samples, bool lastTry) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Outlines mark their object in the stencil buffer.
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            options.width, options.height, flags);
  if (!window) {
    if (lastTry)
      Log::Error("window: cannot create a ", options.width, "x", options.height,
                 " window: ", SDL_GetError());
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    if (lastTry) Log::Error("window: no OpenGL ES 3.0 context: ", SDL_GetError());
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(window, context);
  SetVsync(options.vsync);
  return true;
}

void SdlWindow::Close() {
  if (context) {
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  if (window) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (videoInitialised) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInitialised = false;
  }
}

void SdlWindow::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window) SDL_GL_GetDrawableSize(window, &width, &height);
}

void SdlWindow::Swap() {
  if (window) SDL_GL_SwapWindow(window);
}

bool SdlWindow::SetVsync(bool on) {
  if (!context) return false;
  return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

}  // namespace engine
