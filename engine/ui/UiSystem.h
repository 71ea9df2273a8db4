#pragma once
// The UI's frame work. While the frame applies input (phase 1) it lays out
// every canvas (see RectTransform.h) and turns pointer presses and releases
// into Button clicks; in the animation phase (phase 6) it steps the animators,
// lays out again for what they moved, and runs the toast's clock. It answers
// the input's "is the pointer over UI" question and builds the renderer's draw
// list. The engine finds it with engine.Find<UiSystem>().
//
// Hit testing: the raycast targets are active Images and Texts with
// `raycastTarget` and active Buttons, with a RectTransform, on active canvases.
// The topmost one under a point is the last in draw order; a press goes to the
// nearest Button at or above it in the hierarchy, so a button's label or icon
// counts as the button and anything drawn over a button blocks it.

#include <string>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Toast.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Animator;
class Button;
class Canvas;
class Engine;
class GameObject;
class InputState;
class Transform;

class UiSystem final : public FrameSystem {
 public:
  /// Joins the engine's frame and answers `input`'s over-UI question; the
  /// screen size follows the input's.
  UiSystem(Engine& engine, InputState& input);
  /// Without input: no clicks from the pointer; the screen size comes from SetScreenSize.
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;

  /// The screen in pixels (for tests and platforms without an InputState).
  void SetScreenSize(int width, int height);
  Vec2 ScreenSize() const { return screen; }

  void ApplyInput() override;
  void Advance(const Clock& clock) override;

  /// Writes every canvas's RectTransforms into their Transforms for the current screen.
  void Layout();
  /// A raycast target of an active canvas covers this screen point (pixels, origin bottom-left).
  bool IsOverUI(Vec2 screenPos) const;
  /// The topmost raycast target at this screen point, or null.
  GameObject* HitTest(Vec2 screenPos) const;
  /// The button a press at this screen point goes to (usable or not), or null.
  Button* ButtonAt(Vec2 screenPos) const;

  /// Lays out for a screen of this size and lists what to draw, back to front:
  /// canvases by sortOrder, each in hierarchy order (a parent before its
  /// children), only active elements; the toast last.
  UiDrawList BuildDrawList(int screenWidth, int screenHeight);

  /// Shows a short notice at the bottom of the screen (see Toast).
  void ShowToast(const std::string& text) { toast.Show(text); }
  const Toast& GetToast() const { return toast; }

  /// Active canvases in draw order.
  std::vector<Canvas*> ActiveCanvases() const;

  // Called by the components when they first wake.
  void AddCanvas(Canvas& canvas);
  void AddAnimator(Animator& animator);

 private:
  void LayoutChildren(Transform& parent, Vec2 parentMin, Vec2 parentSize);
  void ReleasePress();

  Engine& engine;
  InputState* input = nullptr;
  Vec2 screen{1080, 1920};
  std::vector<Ref<Canvas>> canvases;
  std::vector<Ref<Animator>> animators;
  Ref<Button> pressedButton;
  Toast toast;
};

/// Registers the UI component types (Canvas, RectTransform, Text, Image, Button, Animator).
void RegisterUiTypes();

}  // namespace engine
