#pragma once
// The app's one lifecycle signal: paused when the game leaves the screen (a
// hidden browser page, a minimised window, a paused phone activity) and resumed
// when it comes back. Every platform drives it the same way; the engine and its
// assembly answer it:
//   - while paused, Engine::Frame does nothing, so no game or real time passes,
//     no fixed step runs and no sound is started;
//   - the first frame after a resume counts as one fixed step at most, however
//     long the app was away (a run goes on where it was);
//   - listeners hear each change once (the runtime silences the sound device
//     and flushes the saved state on a pause, and lets the sound play again on
//     a resume). Pausing twice is one pause.
// Main thread only.

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class AppLifecycle {
 public:
  using Listener = std::function<void(bool paused)>;

  /// The app left the screen. Listeners hear `true` unless it was paused already.
  void Pause() { Set(true); }
  /// The app is back. Listeners hear `false` unless it was running already.
  void Resume() { Set(false); }
  bool Paused() const { return paused; }

  /// Adds a listener for every later change; returns its id for RemoveListener.
  int AddListener(Listener listener) {
    listeners.emplace_back(++lastId, std::move(listener));
    return lastId;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
  }

  /// True once after a Resume: the frame that reads it shortens its time.
  bool TakeResumed() { return std::exchange(resumed, false); }

 private:
  void Set(bool on) {
    if (on == paused) return;
    paused = on;
    if (!on) resumed = true;
    // A listener may add or remove listeners; walk a copy.
    const auto current = listeners;
    for (const auto& [id, listener] : current) listener(on);
  }

  bool paused = false;
  bool resumed = false;
  int lastId = 0;
  std::vector<std::pair<int, Listener>> listeners;
};

}  // namespace engine
