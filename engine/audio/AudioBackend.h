#pragma once
// The game's view of the sound device. Sounds are played on sources: an id the
// caller picks (an AudioSource component uses its own), each with a volume and
// a mute flag, and with at most one looping clip (music, the audience). Every
// sound is scaled by its source's volume and by the global volume, which is the
// player's sound setting; a muted source is silent whatever the global volume.
//
// This class keeps that state, so both backends answer the same queries; the
// device work happens in the hooks. All calls come from the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/audio/AudioEvent.h"

namespace engine {

class ClipLibrary;
struct Clip;

enum class LoopState { Stopped, Playing, Paused };

class AudioBackend {
 public:
  using ErrorSink = std::function<void(const std::string&)>;

  /// `clips` must outlive the backend.
  explicit AudioBackend(const ClipLibrary& clips);
  virtual ~AudioBackend();
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;

  /// The clips this backend plays by name.
  const ClipLibrary& Clips() const { return clips_; }

  /// Sets the volume of everything, limited to 0..1. Sounds keep being started at
  /// 0; they are just not heard.
  void SetGlobalVolume(float volume);
  /// The global volume (1 until set).
  float GlobalVolume() const { return globalVolume_; }

  /// Plays a clip once on a source at `volume` (0..1) of the source's volume.
  /// One-shots overlap freely. False, with an error, for an unknown clip.
  bool PlayOneShot(std::string_view clip, float volume = 1.f, SourceId source = 0);

  /// Sets a source's volume (0..1); applies at once to what it is playing.
  void SetSourceVolume(SourceId source, float volume);
  /// A source's volume; 1 for a source never set.
  float SourceVolume(SourceId source) const;
  /// Mutes or unmutes a source, including its playing sounds.
  void SetSourceMuted(SourceId source, bool muted);
  /// Whether a source is muted; false for a source never set.
  bool SourceMuted(SourceId source) const;

  /// Starts `clip` looping on a source from its beginning, replacing any loop the
  /// source had. False, with an error, for an unknown clip (the old loop goes on).
  bool PlayLoop(SourceId source, std::string_view clip);
  /// Pauses a source's loop where it is; nothing if it is not playing.
  void PauseLoop(SourceId source);
  /// Continues a paused loop; nothing if it is not paused.
  void ResumeLoop(SourceId source);
  /// Stops a source's loop.
  void StopLoop(SourceId source);
  /// Whether a source's loop is stopped, playing or paused.
  LoopState GetLoopState(SourceId source) const;
  /// The clip a source loops (also while paused), or null when stopped.
  const Clip* LoopClip(SourceId source) const;

  /// Stops everything on a source and forgets its volume and mute, for a source
  /// that goes away.
  void ReleaseSource(SourceId source);

  /// What a listener hears of a sound at `volume` on the source right now:
  /// volume × source volume × global volume, or 0 when the source is muted.
  float Gain(SourceId source, float volume = 1.f) const;

  /// Silences the whole device while the app is off the screen (see
  /// AppLifecycle): what plays holds where it is and goes on when let go. The
  /// sources' state and the volumes are untouched.
  void SetSilenced(bool silenced);
  bool Silenced() const { return silenced_; }

  /// Where errors (unknown clips, device failures) go; stderr until set, and an
  /// empty sink restores stderr.
  void SetErrorSink(ErrorSink sink);

 protected:
  struct SourceState {
    float volume = 1.f;
    bool muted = false;
    const Clip* loop = nullptr;
    LoopState loopState = LoopState::Stopped;
  };

  /// A source's state, or null if it was never touched.
  const SourceState* FindSource(SourceId source) const;
  const std::map<SourceId, SourceState>& Sources() const { return sources_; }
  void ReportError(const std::string& message) const;
  /// Whether the device plays samples; a recorder needs only names, so clips
  /// it is asked for are not synthesised.
  virtual bool PlaysSamples() const { return true; }
  /// A clip by name for this backend: made if it plays samples.
  const Clip* Lookup(std::string_view clip) const;

  // Device work, called after the state above has changed. Each is called for
  // every request, even one that changes nothing, so a recorder sees it all.
  virtual void OnGlobalVolume(float volume) = 0;
  virtual void OnOneShot(const Clip& clip, float volume, SourceId source) = 0;
  virtual void OnSourceVolume(SourceId source, float volume) = 0;
  virtual void OnSourceMuted(SourceId source, bool muted) = 0;
  virtual void OnLoopPlay(SourceId source, const Clip& clip) = 0;
  virtual void OnLoopPause(SourceId source) = 0;
  virtual void OnLoopResume(SourceId source) = 0;
  virtual void OnLoopStop(SourceId source) = 0;
  virtual void OnSourceRelease(SourceId source) = 0;
  /// Called on a change of SetSilenced only; a recorder has nothing to hold.
  virtual void OnSilenced(bool /*silenced*/) {}

 private:
  const ClipLibrary& clips_;
  float globalVolume_ = 1.f;
  bool silenced_ = false;
  std::map<SourceId, SourceState> sources_;
  ErrorSink errorSink_;
};

}  // namespace engine
