#pragma once
// A subsystem driven by the frame (input, downloads, UI, physics, animation,
// rendering). A system joins the engine in its named slot
// (Engine::SetSystem); Engine::Frame calls each phase's hook on the slots it
// names for that phase, in the order written there, and skips an empty slot.
// Registration order plays no part.

namespace engine {

struct Clock;

/// The frame's systems, one slot each. This list only names them; the order in
/// which they run is written in Engine::Frame.
enum class SystemSlot {
  Input,          // phase 1: pointer, touch and key events
  Notifications,  // phase 1: work that other threads handed to the main loop
  Http,           // phase 1: downloads that finished
  Ui,             // phase 1: layout and button clicks; phase 6: animators, toast
  Physics,        // phase 2: each fixed step; phase 6: moves of frames without a step
  Tweens,         // phase 6
  Effects,        // phase 6: particles and trails
  Render,         // phase 6, last: draws the frame (no such system headless)
  Count
};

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
  /// Phase 6, after every Advance: draw the frame (nothing headless).
  virtual void Render() {}
};

}  // namespace engine
