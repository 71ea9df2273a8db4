/*
 * Keeps the volume, mute and loop state of the sources and passes each accepted request to a
 * device hook. Requests change the state first and call the hook second, so a hook that reads it
 * back through Gain or the getters sees the new values. Setting a volume or mute and starting a
 * loop create a source's entry; everything else leaves an unknown source without one, and queries
 * answer with defaults.
 */
#include "engine/audio/AudioBackend.h"

#include <cstdio>
#include <utility>

#include "engine/audio/ClipLibrary.h"

namespace engine {

namespace {

// Volumes outside 0..1 (and NaN, which compares false) are limited rather than
// rejected: a slider overshooting must not turn the sound off.
float Limit01(float v) {
  if (!(v > 0.f)) return 0.f;
  return v < 1.f ? v : 1.f;
}

}  // namespace

AudioBackend::AudioBackend(const ClipLibrary& clips) : clips_(clips) {}

AudioBackend::~AudioBackend() = default;

const Clip* AudioBackend::Lookup(std::string_view clip) const {
  return PlaysSamples() ? clips_.Find(clip) : clips_.FindUnmade(clip);
}

void AudioBackend::SetGlobalVolume(float volume) {
  globalVolume_ = Limit01(volume);
  OnGlobalVolume(globalVolume_);
}

bool AudioBackend::PlayOneShot(std::string_view clip, float volume, SourceId source) {
  const Clip* found = Lookup(clip);
  if (!found) {
    ReportError("audio: no clip named '" + std::string(clip) + "'");
    return false;
  }
  // The source and global volumes are not multiplied in here: a request of 1.5 reaches the hook as
  // 1, and the rest of the scaling is left to the hook.
  OnOneShot(*found, Limit01(volume), source);
  return true;
}

void AudioBackend::SetSourceVolume(SourceId source, float volume) {
  SourceState& state = sources_[source];
  state.volume = Limit01(volume);
  OnSourceVolume(source, state.volume);
}

float AudioBackend::SourceVolume(SourceId source) const {
  const SourceState* state = FindSource(source);
  return state ? state->volume : 1.f;
}

void AudioBackend::SetSourceMuted(SourceId source, bool muted) {
  sources_[source].muted = muted;
  OnSourceMuted(source, muted);
}

bool AudioBackend::SourceMuted(SourceId source) const {
  const SourceState* state = FindSource(source);
  return state && state->muted;
}

bool AudioBackend::PlayLoop(SourceId source, std::string_view clip) {
  const Clip* found = Lookup(clip);
  if (!found) {
    ReportError("audio: no clip named '" + std::string(clip) + "'");
    return false;
  }
  SourceState& state = sources_[source];
  // The bare pointer stays good because the library never moves its clips.
  state.loop = found;
  state.loopState = LoopState::Playing;
  OnLoopPlay(source, *found);
  return true;
}

void AudioBackend::PauseLoop(SourceId source) {
  auto it = sources_.find(source);
  // A stopped source must not become Paused, or a later ResumeLoop would report it as Playing with
  // no clip.
  if (it != sources_.end() && it->second.loopState == LoopState::Playing) {
    it->second.loopState = LoopState::Paused;
  }
  OnLoopPause(source);
}

void AudioBackend::ResumeLoop(SourceId source) {
  auto it = sources_.find(source);
  if (it != sources_.end() && it->second.loopState == LoopState::Paused) {
    it->second.loopState = LoopState::Playing;
  }
  OnLoopResume(source);
}

void AudioBackend::StopLoop(SourceId source) {
  auto it = sources_.find(source);
  if (it != sources_.end()) {
    it->second.loop = nullptr;
    it->second.loopState = LoopState::Stopped;
  }
  OnLoopStop(source);
}

LoopState AudioBackend::GetLoopState(SourceId source) const {
  const SourceState* state = FindSource(source);
  return state ? state->loopState : LoopState::Stopped;
}

const Clip* AudioBackend::LoopClip(SourceId source) const {
  const SourceState* state = FindSource(source);
  return state ? state->loop : nullptr;
}

void AudioBackend::ReleaseSource(SourceId source) {
  // The hook finds only defaults for this source afterwards, so it must know the source's sounds
  // from its own records.
  sources_.erase(source);
  OnSourceRelease(source);
}

float AudioBackend::Gain(SourceId source, float volume) const {
  const SourceState* state = FindSource(source);
  if (state && state->muted) return 0.f;
  // With volume 0.5, source volume 0.5 and global volume 0.8 this gives 0.2.
  return Limit01(volume) * (state ? state->volume : 1.f) * globalVolume_;
}

void AudioBackend::SetSilenced(bool silenced) {
  // Repeats must stop here: SdlMixerAudio lists the channels it pauses, and a second silencing
  // would find them already paused, empty the list and leave nothing to resume.
  if (silenced == silenced_) return;
  silenced_ = silenced;
  OnSilenced(silenced);
}

void AudioBackend::SetErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }

const AudioBackend::SourceState* AudioBackend::FindSource(SourceId source) const {
  auto it = sources_.find(source);
  return it != sources_.end() ? &it->second : nullptr;
}

void AudioBackend::ReportError(const std::string& message) const {
  if (errorSink_) {
    errorSink_(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

}  // namespace engine
