/*
 * Turns queued raw events into the input state the game reads during a frame. The queueing helpers
 * build an event and hand it to Push; held buttons, touches and screen size stay as they are until
 * ApplyEvents takes events off the front of the queue. For an event there, TransitionsOf predicts
 * what would change and Apply then changes it, so both must test held, primaryFinger and the touch
 * list by matching conditions.
 */
#include "engine/input/InputState.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace engine {

namespace {
// A finger that is over stays in the touch list until the next ApplyEvents, so lookups test this
// as well as presence.
bool IsOver(TouchPhase phase) {
  return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

InputEvent Event(InputEvent::Kind kind, int id = 0, Vec2 position = {}) {
  InputEvent e;
  e.kind = kind;
  e.id = id;
  e.position = position;
  return e;
}
}  // namespace

// Sizes are kept at 1 or more because GetAxis divides by the width.
InputState::InputState(int screenWidth, int screenHeight)
    : width(std::max(1, screenWidth)), height(std::max(1, screenHeight)) {}

// The observer runs before the event is stored, so PendingEvents() does not count it yet.
void InputState::Push(const InputEvent& event) {
  if (queueObserver) queueObserver(event);
  queue.push_back(event);
}

void InputState::PointerDown(float x, float y) {
  Push(Event(InputEvent::Kind::PointerDown, 0, {x, y}));
}
void InputState::PointerMove(float x, float y) {
  Push(Event(InputEvent::Kind::PointerMove, 0, {x, y}));
}
void InputState::PointerUp() { Push(Event(InputEvent::Kind::PointerUp)); }
void InputState::TouchBegin(int id, float x, float y) {
  Push(Event(InputEvent::Kind::TouchBegin, id, {x, y}));
}
void InputState::TouchMove(int id, float x, float y) {
  Push(Event(InputEvent::Kind::TouchMove, id, {x, y}));
}
void InputState::TouchEnd(int id) { Push(Event(InputEvent::Kind::TouchEnd, id)); }
void InputState::TouchCancel(int id) { Push(Event(InputEvent::Kind::TouchCancel, id)); }
void InputState::Back() { Push(Event(InputEvent::Kind::Back)); }
void InputState::Resize(int w, int h) {
  InputEvent e = Event(InputEvent::Kind::Resize);
  e.width = w;
  e.height = h;
  Push(e);
}

// Clears the last frame's flags even when the queue is empty, so a second call within a frame
// would wipe a press the game has not read. Queued down, up, down takes three calls: the up finds
// pointerChanged set and stops the first, and the second down stops the next.
void InputState::ApplyEvents() {
  pressed = released = backPressed = false;
  pointerDelta = {};
  pointerChanged = backChanged = false;
  fingersChanged.clear();
  // Fingers reported as lifted last frame are gone now; the rest stand still until moved.
  std::erase_if(touches, [](const Touch& t) { return IsOver(t.phase); });
  for (Touch& t : touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }

  while (!queue.empty()) {
    const InputEvent& e = queue.front();
    // Must be worked out before Apply, since it compares the event with the state as it is now.
    // Stopping also holds back the moves queued behind, which keeps events in order.
    Transitions t = TransitionsOf(e);
    if ((t.pointer && pointerChanged) || (t.back && backChanged) ||
        (t.finger >= 0 && fingersChanged.count(t.finger))) {
      break;  // a second transition waits for the next frame
    }
    Apply(e);
    pointerChanged |= t.pointer;
    backChanged |= t.back;
    if (t.finger >= 0) fingersChanged.insert(t.finger);
    // Popped last because e refers to the queue's front element.
    queue.pop_front();
  }
}

InputState::Transitions InputState::TransitionsOf(const InputEvent& e) const {
  using K = InputEvent::Kind;
  Transitions t;
  switch (e.kind) {
    case K::PointerDown:
      // A press while already held changes nothing, so it does not use up the frame's pointer
      // transition.
      t.pointer = !held;
      break;
    case K::PointerUp:
      t.pointer = held;
      break;
    case K::TouchBegin: {
      const Touch* touch = FindTouch(e.id);
      if (touch && !IsOver(touch->phase)) break;  // already down: only a move
      t.finger = e.id;
      t.pointer = primaryFinger < 0 && !held;
      break;
    }
    case K::TouchEnd:
    case K::TouchCancel: {
      const Touch* touch = FindTouch(e.id);
      if (!touch || IsOver(touch->phase)) break;
      t.finger = e.id;
      t.pointer = e.id == primaryFinger;
      break;
    }
    case K::Back:
      t.back = true;
      break;
    case K::PointerMove:
    case K::TouchMove:
    case K::Resize:
      break;
  }
  return t;
}

void InputState::Apply(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::PointerDown:
      pointer = e.position;  // the jump to the press point is not movement
      if (!held) held = pressed = true;
      break;
    case K::PointerMove:
      MovePointer(e.position);
      break;
    case K::PointerUp:
      if (held) {
        held = false;
        released = true;
      }
      break;
    case K::TouchBegin: {
      Touch* touch = FindTouch(e.id);
      if (touch && !IsOver(touch->phase)) {
        Apply(Event(K::TouchMove, e.id, e.position));
        break;
      }
      if (touch) std::erase_if(touches, [&](const Touch& t) { return t.fingerId == e.id; });
      Touch began;
      began.fingerId = e.id;
      began.position = e.position;
      began.phase = TouchPhase::Began;
      touches.push_back(began);
      // The pointer is set directly, not through MovePointer, so a landing finger adds no axis
      // movement.
      if (primaryFinger < 0 && !held) {
        primaryFinger = e.id;
        pointer = e.position;
        held = pressed = true;
      }
      break;
    }
    case K::TouchMove: {
      Touch* touch = FindTouch(e.id);
      if (!touch || IsOver(touch->phase)) break;
      if (!(touch->position == e.position)) {
        // Several moves in a frame add up: x from 10 to 14 to 20 gives 4 + 6 = 10.
        touch->deltaPosition = touch->deltaPosition + (e.position - touch->position);
        touch->position = e.position;
        // A finger that lands and moves in the same frame still reports Began, so the game does
        // not miss the landing.
        if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
      }
      if (e.id == primaryFinger) MovePointer(e.position);
      break;
    }
    case K::TouchEnd:
      EndTouch(e.id, TouchPhase::Ended);
      break;
    case K::TouchCancel:
      EndTouch(e.id, TouchPhase::Canceled);
      break;
    case K::Back:
      backPressed = true;
      break;
    case K::Resize:
      width = std::max(1, e.width);
      height = std::max(1, e.height);
      break;
  }
}

void InputState::MovePointer(Vec2 to) {
  pointerDelta = pointerDelta + (to - pointer);
  pointer = to;
}

// The result points into the touches vector, so adding or erasing a touch invalidates it.
Touch* InputState::FindTouch(int id) {
  auto it = std::find_if(touches.begin(), touches.end(),
                         [id](const Touch& t) { return t.fingerId == id; });
  return it == touches.end() ? nullptr : &*it;
}

const Touch* InputState::FindTouch(int id) const {
  return const_cast<InputState*>(this)->FindTouch(id);
}

// Marks the touch but leaves it listed at its last position, so the game can see the lift this
// frame. A finger still down does not inherit the primary role; the next one to land can take it.
void InputState::EndTouch(int id, TouchPhase phase) {
  Touch* touch = FindTouch(id);
  if (!touch || IsOver(touch->phase)) return;
  touch->phase = phase;
  if (id == primaryFinger) {
    primaryFinger = -1;
    if (held) {
      held = false;
      released = true;
    }
  }
}

float InputState::GetAxis(std::string_view name) const {
  // On a 540 pixel wide screen the scale is 1080 / 540 * 0.1 = 0.2, so a 54 pixel drag gives 10.8,
  // the same as 108 pixels at width 1080. The vertical axis uses the width too, so equal distances
  // read equally in both directions.
  const float scale = kReferenceWidth / static_cast<float>(width) * kAxisSensitivity;
  if (name == "Mouse X") return pointerDelta.x * scale;
  if (name == "Mouse Y") return pointerDelta.y * scale;
  if (unknownAxes.emplace(name).second) Log::Error("input: unknown axis \"", name, "\"");
  return 0.f;
}

Touch InputState::GetTouch(int index) const {
  assert(index >= 0 && index < TouchCount());
  // With asserts compiled out, a bad index yields a default Touch whose fingerId is -1.
  if (index < 0 || index >= TouchCount()) return {};
  return touches[static_cast<std::size_t>(index)];
}

bool InputState::IsPointerOverUI() const { return overUI && overUI(pointer); }

// A finger that lifted this frame is still found and is tested at its last position.
bool InputState::IsPointerOverUI(int fingerId) const {
  const Touch* touch = FindTouch(fingerId);
  return touch && overUI && overUI(touch->position);
}

}  // namespace engine
