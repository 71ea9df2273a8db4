#pragma once
// A wobbling cone changes only its scale: its carried bounds then follow from
// the scale's ratio, about its origin in body space, with a few products
// instead of its world matrix built again and mapped into the body (see
// CarryStale). What that needs is kept here.

#include <LinearMath/btMatrix3x3.h>

#include <cstdint>

#include "engine/core/Math.h"

namespace engine::collision {

// A body's frame as its subtrees' moves are worked out: its root's world
// axes seen from the body's pose (position and rotation only), which hold
// the root's scale and any skew from above it. Counted each time it changes,
// so that a subtree can tell that the body around it is as it was.
struct BodyFrame {
  btMatrix3x3 axes{0, 0, 0, 0, 0, 0, 0, 0, 0};  // none yet: no frame matches
  uint32_t count = 1;
};

// A carried subtree's root as it was when its move was last worked out in
// full, in a frame whose axes map onto the body's axes exactly (a root not
// turned against the body has), with that move then: a diagonal map and an offset.
// While the root keeps its parent, local position and rotation, and the body
// keeps its frame, a new scale s makes the move
//   m = k * diagonal,  t = k * (offset - origin) + origin,  k = s / scale,
// k taken along the body axis each local axis lies on (everything above the
// root is unchanged relative to the body: a move there re-reads the subtree).
struct ScaleAnchor {
  uint32_t frame = 0;  // the body's BodyFrame::count then; 0: no anchor
  uint8_t axis[3] = {0, 1, 2};  // axis[i]: the root's local axis along body axis i
  bool straight = true;         // each along its own
  Vec3 position;                // the root's local pose then
  Quat rotation;
  // By body axis:
  float scale[3] = {1, 1, 1};     // the root's local scale then
  float origin[3] = {0, 0, 0};    // the root's origin in body space
  float diagonal[3] = {1, 1, 1};  // the move's map (it had no other entries)
  float lever[3] = {0, 0, 0};     // the move's offset less the origin
};

}  // namespace engine::collision
