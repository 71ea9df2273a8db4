#pragma once
// The audio backend for tests and the scenario driver: plays nothing and
// records every request, so a test can see which sounds the game asked for and
// whether a listener would have heard them.

#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEvent.h"

namespace engine {

class HeadlessAudio : public AudioBackend {
 public:
  /// `clips` must outlive the backend.
  explicit HeadlessAudio(const ClipLibrary& clips);

  /// The requests recorded since the last TakeEvents, oldest first.
  const std::vector<AudioEvent>& Events() const { return events_; }

  /// Returns the recorded requests and starts a fresh list.
  std::vector<AudioEvent> TakeEvents();

 protected:
  bool PlaysSamples() const override { return false; }
  void OnGlobalVolume(float volume) override;
  void OnOneShot(const Clip& clip, float volume, SourceId source) override;
  void OnSourceVolume(SourceId source, float volume) override;
  void OnSourceMuted(SourceId source, bool muted) override;
  void OnLoopPlay(SourceId source, const Clip& clip) override;
  void OnLoopPause(SourceId source) override;
  void OnLoopResume(SourceId source) override;
  void OnLoopStop(SourceId source) override;
  void OnSourceRelease(SourceId source) override;

 private:
  void Record(AudioEvent::Kind kind, SourceId source);

  std::vector<AudioEvent> events_;
};

}  // namespace engine
