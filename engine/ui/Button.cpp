/*
 * Runs a click's actions in order, content bindings before run-time listeners, and picks the tint
 * for the current state.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace engine {

bool Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) {
    Log::Info("Button ", GetGameObject().Path(), ": click ignored, the button is not usable");
    return false;
  }
  // Copies: an action may add listeners or rebind the button.
  const std::vector<MethodBinding> bound = onClick;
  const std::vector<std::function<void()>> calls = listeners;
  for (const MethodBinding& b : bound) InvokeBinding(b);
  // An empty std::function would throw when called, so those are skipped.
  for (const auto& call : calls)
    if (call) call();
  return true;
}

// Being disabled takes precedence over being pressed.
Color Button::Tint() const {
  if (!interactable) return disabledColor;
  if (pressed) return pressedColor;
  return {1, 1, 1, 1};
}

}  // namespace engine
