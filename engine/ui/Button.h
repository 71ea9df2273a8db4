#pragma once
// A clickable UI element. A click is a press and a release of the pointer over
// the button (the topmost UI element under the pointer, or a child of the
// button) while it is `interactable` and active; the UI system detects it while
// applying the frame's input. A click calls the content-bound `onClick` actions,
// then the listeners added at run time. An Image on the same object is tinted
// while the button is pressed or not interactable.

#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Button : public Component {
  ENGINE_COMPONENT(Button)
 public:
  /// The usable switch: an unusable button ignores presses and Click().
  bool interactable = true;
  std::vector<MethodBinding> onClick;
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  static void Reflect(TypeBuilder<Button>& t) {
    t.FIELD(interactable).FIELD(onClick).FIELD(pressedColor).FIELD(disabledColor).METHOD(Click);
  }

  /// Adds a run-time click action, called after the bound ones.
  void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
  /// Drops the run-time click actions (the bound ones stay).
  void RemoveAllListeners() { listeners.clear(); }

  /// Clicks the button as the player would; false (and nothing called) while it
  /// is not interactable or not active and enabled.
  bool Click();

  /// The tint its Image gets now (white when usable and not held).
  Color Tint() const;
  /// The pointer went down on it and has not been released yet.
  bool IsPressed() const { return pressed; }

 private:
  friend class UiSystem;
  bool pressed = false;
  std::vector<std::function<void()>> listeners;
};

}  // namespace engine
