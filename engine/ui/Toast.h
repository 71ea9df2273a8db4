#pragma once
// A short notice at the bottom of the screen, shown for about two seconds of
// real time (pausing the game does not keep it up). A new notice replaces the
// one showing. The UI system owns one and draws it above every canvas.

#include <string>

#include "engine/ui/UiDrawList.h"

namespace engine {

class Toast {
 public:
  static constexpr float kDuration = 2.f;
  /// The last part of the duration, over which the notice fades out.
  static constexpr float kFadeTime = 0.25f;

  /// Shows `text` from now on, replacing any notice showing.
  void Show(std::string text);
  /// Moves the notice's clock on by `realDt` seconds.
  void Advance(float realDt);
  bool Visible() const { return remaining > 0; }
  /// The notice showing, or empty.
  const std::string& Text() const;
  /// Opacity now: 1, falling to 0 over the fade-out.
  float Alpha() const;
  /// Adds the notice (a dark box and its text) to `list` for a screen of that size.
  void AppendTo(UiDrawList& list, int screenWidth, int screenHeight) const;

 private:
  std::string text;
  float remaining = 0;
};

}  // namespace engine
