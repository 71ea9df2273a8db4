#pragma once
// A subsystem driven by the frame (input, physics, animation, rendering). Each
// hook is called at its one place in Engine::Frame, in registration order.

namespace engine {

struct Clock;

class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  /// Phase 1: apply the input events that arrived since the last frame.
  virtual void ApplyInput() {}
  /// Phase 2, once per fixed step after every FixedUpdate: integrate, detect
  /// contacts and send their callbacks.
  virtual void FixedStep(float) {}
  /// Phase 6: tweens, animators, particles and trails move on.
  virtual void Advance(const Clock&) {}
  /// Phase 6, after Advance: draw the frame (nothing headless).
  virtual void Render() {}
};

}  // namespace engine
