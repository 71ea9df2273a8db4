/*
 * Each hook appends one AudioEvent to events_, so the list keeps the order in which the hooks ran.
 * Fields that a request has no value for are left out of the initialiser and keep AudioEvent's
 * defaults.
 */
#include "engine/audio/HeadlessAudio.h"

#include <utility>

#include "engine/audio/Clip.h"

namespace engine {

HeadlessAudio::HeadlessAudio(const ClipLibrary& clips) : AudioBackend(clips) {}

// std::exchange moves the list out and leaves an empty one in its place, so a reference obtained
// earlier from Events() now shows the empty list.
std::vector<AudioEvent> HeadlessAudio::TakeEvents() { return std::exchange(events_, {}); }

void HeadlessAudio::OnGlobalVolume(float volume) {
  events_.push_back({.kind = AudioEvent::Kind::GlobalVolume, .volume = volume});
}

// The gain is worked out now and stored, so later volume or mute changes don't alter an event
// already recorded. Only the clip's name is read, so its samples may still be unmade.
void HeadlessAudio::OnOneShot(const Clip& clip, float volume, SourceId source) {
  events_.push_back({.kind = AudioEvent::Kind::OneShot,
                     .clip = clip.name,
                     .source = source,
                     .volume = volume,
                     .gain = Gain(source, volume)});
}

void HeadlessAudio::OnSourceVolume(SourceId source, float volume) {
  events_.push_back({.kind = AudioEvent::Kind::SourceVolume, .source = source, .volume = volume});
}

void HeadlessAudio::OnSourceMuted(SourceId source, bool muted) {
  events_.push_back({.kind = AudioEvent::Kind::SourceMute, .source = source, .muted = muted});
}

void HeadlessAudio::OnLoopPlay(SourceId source, const Clip& clip) {
  events_.push_back({.kind = AudioEvent::Kind::LoopPlay,
                     .clip = clip.name,
                     .source = source,
                     .gain = Gain(source)});
}

void HeadlessAudio::OnLoopPause(SourceId source) { Record(AudioEvent::Kind::LoopPause, source); }

void HeadlessAudio::OnLoopResume(SourceId source) { Record(AudioEvent::Kind::LoopResume, source); }

void HeadlessAudio::OnLoopStop(SourceId source) { Record(AudioEvent::Kind::LoopStop, source); }

void HeadlessAudio::OnSourceRelease(SourceId source) {
  Record(AudioEvent::Kind::SourceRelease, source);
}

void HeadlessAudio::Record(AudioEvent::Kind kind, SourceId source) {
  events_.push_back({.kind = kind, .source = source});
}

}  // namespace engine
