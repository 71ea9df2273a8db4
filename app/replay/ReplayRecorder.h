#pragma once
// Writes a window session as a replay (ReplaySettings.h has its header): each
// input event as the script line that queues it, after an `at FRAME` line that
// says how many frames had run; each change of the frame time as a `delta`
// line; the script lines that acted on the game at once as they stand; and
// every `digestEvery` frames, at the start and at the end, the game state's
// `state` lines that changed since the last digest and its `digest` line.
//
// The window app calls, per frame: its input (the recorder hears the input
// queue), then BeforeFrame with the frame time it will use, Engine::Frame, and
// AfterFrame. Everything stays in memory until Finish or Partial.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/replay/ReplaySettings.h"

namespace engine {
class Runtime;
struct InputEvent;
}  // namespace engine

namespace app {

class ReplayRecorder {
 public:
  /// Starts listening to the input queue. `settings.saved` is filled in from
  /// the saved state now, so this comes before the first scene.
  ReplayRecorder(engine::Runtime& runtime, ReplaySettings settings, const std::string& madeBy);
  ~ReplayRecorder();
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  /// The first scene is up: the state at frame 0.
  void Start();
  /// A script line that acted on the game at once (click, call, pref, ...).
  void Act(const std::string& line);
  /// The frame about to run takes `frameTime` seconds.
  void BeforeFrame(float frameTime);
  /// The frame has run: a digest when one is due.
  void AfterFrame();
  /// The last digest, the input queue left alone; the whole replay.
  const std::string& Finish();
  /// The replay so far, closed by a comment saying why it stops there.
  std::string Partial(const std::string& why) const;
  /// The replay so far as it stands (a fatal signal's handler writes it out
  /// without building anything).
  const std::string& Text() const { return text; }

 private:
  void Event(const engine::InputEvent& e);
  void At();  // the `at` line for the frames run so far, once
  void Digest();

  engine::Runtime& runtime;
  ReplaySettings settings;
  std::string text;
  long atWritten = -1;
  long digestWritten = -1;
  float frameTime = 1.f / 60.f;  // what the script reader assumes until told
  struct Written {
    std::uint64_t value;
    long digest;      // the digest that last saw it
    std::string key;  // for its `gone` line
  };
  std::unordered_map<std::uint64_t, Written> last;  // the state as the written lines say, by key hash
  bool finished = false;
};

}  // namespace app
