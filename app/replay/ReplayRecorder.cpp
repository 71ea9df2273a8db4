/*
 * Builds the replay script in one growing string from three sources: events heard on the input
 * queue, lines the app passes in, and digests of the game state. At stamps the frame number before
 * the first line of each frame that writes anything. `last` mirrors the state as already written,
 * so Digest emits only differences. The observer holds `this`, so the runtime must outlive the
 * recorder.
 */
#include "app/replay/ReplayRecorder.h"

#include <cstdio>

#include "app/replay/StateDigest.h"
#include "engine/input/InputEvent.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/prefs/PrefStore.h"

namespace app {

namespace {

std::string Number(float v) {
  char out[32];
  // Nine significant digits bring a 32-bit float back exactly: 1/60 is written as 0.0166666675.
  std::snprintf(out, sizeof out, "%.9g", static_cast<double>(v));
  return out;
}

std::string Point(engine::Vec2 p) { return Number(p.x) + " " + Number(p.y); }

std::string LineOf(const engine::InputEvent& e) {
  using Kind = engine::InputEvent::Kind;
  const std::string id = std::to_string(e.id);
  switch (e.kind) {
    case Kind::PointerDown: return "press " + Point(e.position);
    case Kind::PointerMove: return "move " + Point(e.position);
    case Kind::PointerUp: return "release";
    case Kind::TouchBegin: return "finger down " + id + " " + Point(e.position);
    case Kind::TouchMove: return "finger move " + id + " " + Point(e.position);
    case Kind::TouchEnd: return "finger up " + id;
    case Kind::TouchCancel: return "finger cancel " + id;
    case Kind::Back: return "back";
    case Kind::Resize: return "resize " + std::to_string(e.width) + " " + std::to_string(e.height);
  }
  return "# an input event this build cannot write";
}

}  // namespace

ReplayRecorder::ReplayRecorder(engine::Runtime& runtime, ReplaySettings start, const std::string& madeBy)
    : runtime(runtime), settings(std::move(start)) {
  // The saved values must be collected before Header runs, since it writes them out; any the
  // caller passed in are dropped.
  settings.saved.clear();
  for (const std::string& key : runtime.prefs->Keys()) settings.saved.emplace_back(key, runtime.prefs->GetInt(key));
  text = settings.Header(madeBy);
  runtime.input.SetQueueObserver([this](const engine::InputEvent& e) { Event(e); });
}

ReplayRecorder::~ReplayRecorder() {
  // Finish has already let go of the queue, so an observer set by someone else since then is kept.
  if (!finished) runtime.input.SetQueueObserver(nullptr);
}

void ReplayRecorder::Start() { Digest(); }

void ReplayRecorder::At() {
  const long frame = runtime.engine.clock.frameCount;
  if (frame == atWritten) return;
  text += "at " + std::to_string(frame) + "\n";
  atWritten = frame;
}

void ReplayRecorder::Event(const engine::InputEvent& e) {
  At();
  text += LineOf(e) + "\n";
}

void ReplayRecorder::Act(const std::string& line) {
  if (finished) return;
  At();
  text += line + "\n";
}

void ReplayRecorder::BeforeFrame(float seconds) {
  // The exact comparison is intended: a steady 1/60 writes no delta line at all, and any other
  // value is written once, when it changes.
  if (finished || seconds == frameTime) return;
  At();
  text += "delta " + Number(seconds) + "\n";
  frameTime = seconds;
}

void ReplayRecorder::AfterFrame() {
  if (!finished && runtime.engine.clock.frameCount % settings.digestEvery == 0) Digest();
}

void ReplayRecorder::Digest() {
  const long frame = runtime.engine.clock.frameCount;
  // Keeps Finish from repeating a digest that AfterFrame has just written for the same frame.
  if (frame == digestWritten) return;
  const std::vector<StateEntry> entries = StateDigest::Entries(runtime.engine);
  At();
  std::string gone;
  for (size_t i = 0; i < entries.size(); ++i) {
    const StateEntry& e = entries[i];
    auto [it, added] = last.try_emplace(e.key);
    Written& w = it->second;
    if (added) w.key = StateDigest::Key(entries, i);
    if (added || w.value != e.value) text += "state " + w.key + " = " + StateDigest::Text(e) + "\n";
    w.value = e.value;
    w.digest = frame;
  }
  // Entries seen in this digest carry the current frame number; the rest have left the game state,
  // so they get a `gone` line and are forgotten. If one returns, it counts as added and is written
  // again.
  for (auto it = last.begin(); it != last.end();) {
    if (it->second.digest == frame) {
      ++it;
      continue;
    }
    gone += "state " + it->second.key + " = gone\n";
    it = last.erase(it);
  }
  text += gone;
  // The hash covers all entries, not just the changed ones written above.
  text += "digest " + StateDigest::Hex(StateDigest::Hash(entries)) + "\n";
  digestWritten = frame;
}

const std::string& ReplayRecorder::Finish() {
  if (!finished) {
    Digest();
    runtime.input.SetQueueObserver(nullptr);
    finished = true;
  }
  return text;
}

// Works on a copy, so the recording can go on afterwards.
std::string ReplayRecorder::Partial(const std::string& why) const {
  return text + "# the recording stops here: " + why + "\n";
}

}  // namespace app
