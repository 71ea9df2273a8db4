#pragma once
// The audio backend on the sound device, through SDL_mixer. Each clip becomes
// a mixer chunk when the device opens; one-shots take any free channel, each
// playing loop holds one channel until it stops. Without a device (no sound
// card, SDL_AUDIODRIVER=dummy failing, a headless machine) Open reports the
// problem and the backend keeps its state but plays nothing.

#include <cstddef>
#include <memory>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SdlMixerAudio : public AudioBackend {
 public:
  /// `clips` must outlive the backend. Nothing is opened yet.
  explicit SdlMixerAudio(const ClipLibrary& clips);
  ~SdlMixerAudio() override;

  /// Opens the device and turns every clip into a chunk; loops already asked
  /// for start playing. False, with an error, if there is no device.
  bool Open();
  /// Stops all sound and releases the device; the backend's state is kept, so
  /// a later Open resumes the loops.
  void Close();
  /// Whether the device is open.
  bool IsOpen() const { return device_ != nullptr; }

  /// Mixer channels that are playing or paused (0 when closed).
  int ActiveChannels() const;
  /// Number of clips ready to play on the device (0 when closed).
  std::size_t LoadedClips() const;

 protected:
  void OnGlobalVolume(float volume) override;
  void OnOneShot(const Clip& clip, float volume, SourceId source) override;
  void OnSourceVolume(SourceId source, float volume) override;
  void OnSourceMuted(SourceId source, bool muted) override;
  void OnLoopPlay(SourceId source, const Clip& clip) override;
  void OnLoopPause(SourceId source) override;
  void OnLoopResume(SourceId source) override;
  void OnLoopStop(SourceId source) override;
  void OnSourceRelease(SourceId source) override;
  void OnSilenced(bool silenced) override;

 private:
  struct Device;

  int StartChannel(const Clip& clip, float volume, SourceId source, bool loop);
  void ApplyVolume(int channel) const;
  void ApplySource(SourceId source) const;

  std::unique_ptr<Device> device_;
};

}  // namespace engine
