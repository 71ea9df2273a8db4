#pragma once
// A sound source on an object: one-shots overlap on it, and it may loop a clip
// (music, the audience). Its volume and mute apply to everything it plays.

#include <string>

#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  /// Clip looped while the source plays (empty: one-shots only).
  std::string clip;
  bool loop = false;
  bool playOnAwake = false;

  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Plays a clip once at `volumeScale` of the source's volume.
  void PlayOneShot(const std::string& clipName, float volumeScale = 1.f);
  void Play();
  void Pause();
  void Stop();
  void SetVolume(float v);
  float Volume() const { return volume; }
  void SetMute(bool m);
  bool Mute() const { return mute; }

  static void Reflect(TypeBuilder<AudioSource>& t);

 private:
  unsigned Id() const { return GetHandle().slot + 1; }
  float volume = 1.f;
  bool mute = false;
};

}  // namespace engine
