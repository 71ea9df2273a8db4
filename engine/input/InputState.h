#pragma once
// What the player's fingers, mouse and keys did, as the game reads it during a
// frame. Backends and scripts queue raw events at any time; ApplyEvents(), the
// first step of every frame, applies them all at once, so the whole frame sees
// one consistent state and the per-frame flags (pressed, released, back, axis
// movement) describe exactly this frame.
//
// No transition is lost and none is merged: each frame sees at most one
// transition of the pointer, of each finger and of the back key. When the queue
// holds a second one (a press and release within one frame, a double back
// press), applying stops before it and the rest waits for the next frame. So a
// tap within one frame counts as a press in that frame and a release in the next.
//
// Mouse emulation: the first finger that touches a screen with no primary finger
// becomes the primary one and drives the pointer (button 0) as well, like touch
// screens in component engines. A backend therefore sends either pointer events
// or touch events for one physical contact, not both.
//
// Coordinates are screen pixels with the origin at the bottom-left corner; a
// backend whose origin is top-left flips y before queueing. Main thread only.

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputEvent.h"
#include "engine/input/Touch.h"

namespace engine {

class InputState {
 public:
  /// The horizontal axis is measured against this screen width, so a drag across
  /// the same fraction of the screen steers the same on every device.
  static constexpr float kReferenceWidth = 1080.f;
  /// Axis units per reference pixel.
  static constexpr float kAxisSensitivity = 0.1f;

  using OverUIHook = std::function<bool(Vec2 screenPos)>;

  explicit InputState(int screenWidth = 1080, int screenHeight = 1920);

  // --- queueing (backends, scripts) ---------------------------------------

  /// Queues a raw event for the next ApplyEvents().
  void Push(const InputEvent& event);
  /// Queues a primary-button press at (x, y).
  void PointerDown(float x, float y);
  /// Queues a pointer move to (x, y).
  void PointerMove(float x, float y);
  /// Queues a primary-button release where the pointer is.
  void PointerUp();
  /// Queues finger `id` touching down at (x, y).
  void TouchBegin(int id, float x, float y);
  /// Queues finger `id` moving to (x, y).
  void TouchMove(int id, float x, float y);
  /// Queues finger `id` lifting.
  void TouchEnd(int id);
  /// Queues finger `id` being cancelled by the system.
  void TouchCancel(int id);
  /// Queues a back-key press.
  void Back();
  /// Queues a change of screen size.
  void Resize(int width, int height);
  /// Events waiting for a later frame.
  std::size_t PendingEvents() const { return queue.size(); }
  /// Sees every event as it is queued, whoever queues it (a replay's recorder).
  void SetQueueObserver(std::function<void(const InputEvent&)> observer) { queueObserver = std::move(observer); }

  /// Starts a frame: clears the per-frame flags and applies the queued events.
  void ApplyEvents();

  // --- reading (game code) ------------------------------------------------

  /// Button held. Only button 0, the primary pointer, exists.
  bool GetMouseButton(int button) const { return button == 0 && held; }
  /// Button went down during this frame.
  bool GetMouseButtonDown(int button) const { return button == 0 && pressed; }
  /// Button went up during this frame.
  bool GetMouseButtonUp(int button) const { return button == 0 && released; }
  /// Pointer position, screen pixels from the bottom-left corner.
  Vec2 MousePosition() const { return pointer; }
  /// "Mouse X" / "Mouse Y": pointer movement during this frame, in reference
  /// pixels times the sensitivity. Unknown names read 0 and are logged once.
  float GetAxis(std::string_view name) const;
  /// Fingers on the screen this frame, including those that lifted during it.
  int TouchCount() const { return static_cast<int>(touches.size()); }
  /// Finger `index` in order of touching down (0 is the oldest).
  Touch GetTouch(int index) const;
  /// The pointer is over a UI element (as the installed hook says).
  bool IsPointerOverUI() const;
  /// Finger `fingerId` is over a UI element; false for a finger not on the screen.
  bool IsPointerOverUI(int fingerId) const;
  /// The UI layer's hit test; without one nothing is over UI.
  void SetPointerOverUIHook(OverUIHook hook) { overUI = std::move(hook); }
  /// The back key went down during this frame.
  bool BackPressed() const { return backPressed; }
  /// Screen width in pixels, as of the last applied resize.
  int ScreenWidth() const { return width; }
  /// Screen height in pixels, as of the last applied resize.
  int ScreenHeight() const { return height; }
  /// Screen size in pixels (width, height).
  Vec2 ScreenSize() const { return {static_cast<float>(width), static_cast<float>(height)}; }

 private:
  // What one event would change; applying stops at a second change of one of these.
  struct Transitions {
    bool pointer = false;
    bool back = false;
    int finger = -1;
  };
  Transitions TransitionsOf(const InputEvent& e) const;
  void Apply(const InputEvent& e);
  void MovePointer(Vec2 to);
  Touch* FindTouch(int id);
  const Touch* FindTouch(int id) const;
  void EndTouch(int id, TouchPhase phase);

  std::deque<InputEvent> queue;
  int width, height;

  bool held = false, pressed = false, released = false, backPressed = false;
  Vec2 pointer;
  Vec2 pointerDelta;  // screen pixels this frame
  int primaryFinger = -1;
  std::vector<Touch> touches;

  // Per-frame bookkeeping for the one-transition rule.
  bool pointerChanged = false, backChanged = false;
  std::set<int> fingersChanged;

  OverUIHook overUI;
  std::function<void(const InputEvent&)> queueObserver;
  mutable std::set<std::string, std::less<>> unknownAxes;  // logged once each
};

}  // namespace engine
