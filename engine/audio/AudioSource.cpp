/*
 * Connects a sound component to the engine's audio backend, using its own id as the source. The
 * fields hold the wanted volume and mute; Start pushes them to the backend and the setters keep
 * both sides in step. Without a backend the calls change at most these fields.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace engine {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.FIELD(clip).FIELD(loop).FIELD(playOnAwake).FIELD(volume).FIELD(mute);
  t.METHOD(Play).METHOD(Pause).METHOD(Stop).METHOD(SetVolume).METHOD(SetMute);
}

void AudioSource::Start() {
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) {
    // Volume and mute go first, so a loop started by playOnAwake begins at the right level.
    a->SetSourceVolume(Id(), volume);
    a->SetSourceMuted(Id(), mute);
  }
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) a->PauseLoop(Id());
}

void AudioSource::OnDestroy() {
  // Drops the backend's entry, so a later source with the same id starts from defaults.
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) a->ReleaseSource(Id());
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
  if (AudioBackend* a = GetEngine().Find<AudioBackend>(); a && !clipName.empty())
    a->PlayOneShot(clipName, volumeScale, Id());
}

void AudioSource::Play() {
  if (AudioBackend* a = GetEngine().Find<AudioBackend>(); a && !clip.empty())
    a->PlayLoop(Id(), clip);
}

void AudioSource::Pause() {
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) a->PauseLoop(Id());
}

void AudioSource::Stop() {
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) a->StopLoop(Id());
}

void AudioSource::SetVolume(float v) {
  // Stored even without a backend, so a value set before Start is the one Start sends. The field
  // keeps v as given; the backend limits its own copy.
  volume = v;
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) a->SetSourceVolume(Id(), v);
}

void AudioSource::SetMute(bool m) {
  mute = m;
  if (AudioBackend* a = GetEngine().Find<AudioBackend>()) a->SetSourceMuted(Id(), m);
}

}  // namespace engine
