/*
 * Turns each helper into the matching InputState queueing call, by the source fixed at
 * construction; nothing changes until ApplyEvents() runs.
 */
#include "engine/input/ScriptedInput.h"

namespace engine {

ScriptedInput::ScriptedInput(InputState& input_, Source source_, int fingerId_)
    : input(input_), source(source_), fingerId(fingerId_) {}

void ScriptedInput::Press(float x, float y) {
  if (source == Source::Touch) {
    input.TouchBegin(fingerId, x, y);
  } else {
    input.PointerDown(x, y);  // a jump, not a drag: it moves no axis
  }
}

void ScriptedInput::Move(float x, float y) {
  if (source == Source::Touch) {
    input.TouchMove(fingerId, x, y);
  } else {
    input.PointerMove(x, y);
  }
}

void ScriptedInput::Release() {
  if (source == Source::Touch) {
    input.TouchEnd(fingerId);
  } else {
    input.PointerUp();
  }
}

// Both events are queued at once, and the one-transition rule holds the release back, so a test
// needs two ApplyEvents() calls to see it.
void ScriptedInput::Tap(float x, float y) {
  Press(x, y);
  Release();
}

void ScriptedInput::Back() { input.Back(); }

void ScriptedInput::Resize(int width, int height) { input.Resize(width, height); }

}  // namespace engine
