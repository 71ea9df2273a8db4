#pragma once
// The game on a desktop or phone through SDL2: the window with its GLES 3
// context, the event pump feeding the engine's input, and frame pacing. The
// loop that drives Engine::Frame belongs to the app; this class gives it the
// pieces: PumpEvents, then Frame(WaitNextFrame(...)), then Swap.

#include <cstdint>

#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/SdlWindow.h"

namespace engine {

class AppLifecycle;
class InputState;

class SdlPlatform {
 public:
  SdlPlatform() = default;
  ~SdlPlatform();
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  /// Starts SDL's events and opens the window (portrait 540 × 960 and
  /// resizable unless the options say otherwise). False, with the reason
  /// logged, if either fails.
  bool Open(const SdlWindowOptions& options = {});
  /// Closes the window and SDL's event subsystem; safe to repeat.
  void Close();

  SdlWindow& Window() { return window; }
  /// The drawable's size in pixels.
  int Width() const { return drawableWidth; }
  int Height() const { return drawableHeight; }

  /// Hands every waiting SDL event to `input` (pointer, fingers, back key) and
  /// tells it of a changed window size; a minimised or hidden window pauses
  /// `app` and a restored or shown one resumes it. False once the player
  /// closed the window.
  bool PumpEvents(InputState& input, AppLifecycle& app);
  /// True once after the drawable's size changed (by a resize event).
  bool TakeResized();

  /// Waits for the next frame boundary of `targetFrameRate` frames per second
  /// (none for 0 or less) and returns the real seconds since the last call,
  /// measured with the performance counter, for Engine::Frame. The schedule
  /// keeps its own time, so short sleeps early or late even out; after a stall
  /// of more than a frame it starts again from now instead of hurrying.
  float WaitNextFrame(int targetFrameRate);

 private:
  void ReadSizes();

  SdlWindow window;
  SdlInput sdlInput;
  bool eventsInitialised = false;
  int drawableWidth = 0, drawableHeight = 0;
  bool resized = false;
  uint64_t lastFrame = 0;  // performance counter at the last WaitNextFrame
  uint64_t nextFrame = 0;  // performance counter of the next frame boundary
};

}  // namespace engine
