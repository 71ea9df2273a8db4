#pragma once
// The game's window with its OpenGL ES 3.0 context. Works on a desktop and
// with SDL_VIDEODRIVER=offscreen (Mesa's software GLES), which tests use.
// Without a display, and offscreen not asked for, Open fails with one line
// saying how to get one. Input is not handled here.

#include <string>

struct SDL_Window;

namespace engine {

struct SdlWindowOptions {
  std::string title = "Sundae Rush";
  int width = 540;  // portrait by default
  int height = 960;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;
  /// Multisampling for smooth edges; falls back to none where it is unavailable.
  int msaaSamples = 4;
};

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  /// Creates the window and makes its GLES 3.0 context current. False, with the
  /// reason logged, if SDL video or the context cannot be set up.
  bool Open(const SdlWindowOptions& options = {});
  /// Destroys the context and the window; safe to call when not open.
  void Close();
  /// True between a successful Open and Close.
  bool IsOpen() const { return window != nullptr; }

  /// Size of the drawable in pixels (what the renderer's viewport covers).
  void DrawableSize(int& width, int& height) const;
  /// Shows the frame just drawn.
  void Swap();
  /// Turns waiting for the display on or off; false if the driver refuses.
  bool SetVsync(bool on);
  /// SDL draws without a display (SDL_VIDEODRIVER=offscreen): nothing paces
  /// the frames, so the caller finishes each frame's rendering itself.
  static bool Offscreen();

  /// The SDL window, for the input and device backends.
  SDL_Window* Handle() const { return window; }

 private:
  bool CreateContext(const SdlWindowOptions& options, int samples, bool lastTry);

  SDL_Window* window = nullptr;
  void* context = nullptr;  // SDL_GLContext
  bool videoInitialised = false;
};

}  // namespace engine
