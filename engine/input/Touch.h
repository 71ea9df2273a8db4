#pragma once
// One finger on the screen as the game sees it during a frame.

#include "engine/core/Math.h"

namespace engine {

/// Where a finger is in its life during the current frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 deltaPosition;  // screen pixels moved during this frame
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
