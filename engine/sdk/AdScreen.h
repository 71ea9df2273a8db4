#pragma once
// The full-screen ad the local ad network shows: our own short animation over
// the whole screen (it takes every press), a countdown in real time — a
// paused game does not stop it — and a close button. When the countdown runs
// out it calls `watched` once; the close button calls `closed` with whether
// the video was watched to the end, and removes the screen.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Engine;
class Image;
class RectTransform;
class Text;

class AdScreen : public Component {
  ENGINE_COMPONENT(AdScreen)
 public:
  /// Builds the screen as a scene root that survives scene loads.
  static AdScreen& Open(Engine& engine, float seconds, std::function<void()> watched,
                        std::function<void(bool watchedToEnd)> closed);

  float seconds = 5;    // the video's length
  float elapsed = 0;    // real seconds shown so far
  bool finished = false;

  void Update() override;
  /// The close button: ends the showing.
  void Close();

  static void Reflect(TypeBuilder<AdScreen>& t) { t.FIELD(seconds).FIELD(elapsed).FIELD(finished); }

 private:
  void Refresh();

  std::function<void()> watched;
  std::function<void(bool)> closed;
  Ref<Text> countdown;
  Ref<Image> progress;
  Ref<RectTransform> scoops[3];
  bool closing = false;
};

}  // namespace engine
