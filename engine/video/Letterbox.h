#pragma once
// Where a picture goes when it is fitted whole inside a target without being
// stretched: centred, as large as it fits, bars on two sides.

namespace engine {

/// A rectangle in whole pixels of the target, origin at its top-left corner
/// (the order pixel rows are stored in).
struct VideoRect {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const VideoRect&) const = default;
};

/// The part of a `targetWidth` × `targetHeight` target that a `width` × `height`
/// picture covers when fitted inside it: the whole target for the same aspect,
/// bars above and below for a wider picture, left and right for a taller one.
/// The fitted side is rounded to whole pixels (at least 1) and centred; an odd
/// leftover pixel goes to the bar below or on the right. An empty rect for any
/// size that is not positive.
VideoRect FitInside(int width, int height, int targetWidth, int targetHeight);

}  // namespace engine
