#pragma once
// Turns SDL's pointer, touch and key events into the engine's input queue.
//
// - The mouse is the primary pointer (left button). Mouse events that SDL makes
//   up from touches are dropped, and so are touches it makes up from the mouse:
//   each physical contact reaches the game once.
// - Fingers keep small ids (0, 1, ...) for as long as they touch, the lowest
//   free one first, as touch screens report them to games.
// - Escape and the Android back key are the back key.
// - Positions become drawable pixels with the origin at the bottom-left corner.
// Window events (resize, quit) are the platform's; see SdlPlatform.

#include <cstdint>
#include <vector>

union SDL_Event;

namespace engine {

class InputState;

class SdlInput {
 public:
  /// The window's size in SDL's window coordinates and its drawable in pixels;
  /// mouse positions are scaled from the one to the other.
  void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

  /// Queues what `event` means for the game; false for an event that is not
  /// pointer, touch or key input (or one that is dropped).
  bool Handle(const SDL_Event& event, InputState& input);

  /// Fingers currently down.
  int FingersDown() const { return static_cast<int>(fingers.size()); }

 private:
  struct Finger {
    int64_t sdlId;
    int id;
  };
  int FingerId(int64_t sdlId, bool create);
  void ReleaseFinger(int64_t sdlId);
  float MouseX(int x) const;
  float MouseY(int y) const;

  int windowWidth = 540, windowHeight = 960;
  int drawableWidth = 540, drawableHeight = 960;
  std::vector<Finger> fingers;
};

}  // namespace engine
