#pragma once
// One raw event from a device backend or a script, queued until the next frame.
// Positions are screen pixels with the origin at the bottom-left corner.

#include "engine/core/Math.h"

namespace engine {

struct InputEvent {
  enum class Kind {
    PointerDown,  // primary button pressed at `position`
    PointerMove,  // pointer now at `position`
    PointerUp,    // primary button released
    TouchBegin,   // finger `id` down at `position`
    TouchMove,    // finger `id` now at `position`
    TouchEnd,     // finger `id` lifted
    TouchCancel,  // finger `id` taken away by the system
    Back,         // back key pressed
    Resize,       // screen is now `width` × `height`
  };

  Kind kind = Kind::PointerMove;
  int id = 0;
  Vec2 position;
  int width = 0, height = 0;
};

}  // namespace engine
