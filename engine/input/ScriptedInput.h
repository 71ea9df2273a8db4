#pragma once
// Plays the part of a device for tests and the scenario driver: each helper
// queues the same events a real backend would send, as a mouse or as one finger.

#include "engine/input/InputState.h"

namespace engine {

class ScriptedInput {
 public:
  enum class Source { Mouse, Touch };

  /// Feeds `input`; as a touch source, every helper acts through finger `fingerId`.
  explicit ScriptedInput(InputState& input, Source source = Source::Mouse, int fingerId = 0);

  /// Presses the primary pointer (or puts the finger down) at (x, y).
  void Press(float x, float y);
  /// Moves the pointer or the finger to (x, y).
  void Move(float x, float y);
  /// Releases the pointer or lifts the finger.
  void Release();
  /// Press and release at (x, y): seen as a press in the next frame and a release in the one after.
  void Tap(float x, float y);
  /// Presses the back key.
  void Back();
  /// Changes the screen size.
  void Resize(int width, int height);

 private:
  InputState& input;
  Source source;
  int fingerId;
};

}  // namespace engine
