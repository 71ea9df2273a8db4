#include "engine/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/Clip.h"
#include "engine/audio/ClipLibrary.h"

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkSamples = 1024;  // ~23 ms: short enough that taps feel immediate
constexpr int kMixChannels = 32;     // plenty for bursts of overlapping one-shots

// SDL_mixer 2.6 scales every channel by a master volume; older versions do
// not, and then the global volume goes into each channel's volume instead.
#if SDL_MIXER_VERSION_ATLEAST(2, 6, 0)
constexpr bool kHasMasterVolume = true;
#else
constexpr bool kHasMasterVolume = false;
#endif

// Maps a gain to SDL_mixer's integer scale of 0 to 128: 0.5 gives 64, and anything above 1 is held
// at 128.
int MixVolume(float gain) {
  return static_cast<int>(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME));
}

// The clip's samples converted to the open device's format, which the mixer
// plays as they are; empty, with `error` set, if SDL cannot convert them.
std::vector<Uint8> ToDeviceFormat(const Clip& clip, std::string& error) {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels), clip.sampleRate,
                        format, static_cast<Uint8>(channels), frequency) < 0) {
    error = SDL_GetError();
    return {};
  }
  const std::size_t bytes = clip.samples.size() * sizeof(std::int16_t);
  if (bytes == 0) {
    error = "no samples";
    return {};
  }
  std::vector<Uint8> out(bytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(out.data(), clip.samples.data(), bytes);
  if (!cvt.needed) {
    out.resize(bytes);
    return out;
  }
  cvt.buf = out.data();
  cvt.len = static_cast<int>(bytes);
  if (SDL_ConvertAudio(&cvt) < 0) {
    error = SDL_GetError();
    return {};
  }
  out.resize(static_cast<std::size_t>(cvt.len_cvt));
  return out;
}

}  // namespace

struct SdlMixerAudio::Device {
  // Who a channel was last started for; a channel's entry is rewritten before
  // every start, so it always describes what the channel plays.
  struct Channel {
    bool used = false;
    SourceId source = 0;
    float volume = 1.f;
  };

  std::map<const Clip*, Mix_Chunk*> chunks;
  // The converted samples each chunk plays; the mixer does not copy them, so
  // they are freed only after the chunks.
  std::vector<std::vector<Uint8>> samples;
  std::vector<Channel> channels;
  std::map<SourceId, int> loopChannels;
  // Channels that were playing when the device was silenced; only these go on
  // when it is let go (a loop the game paused stays paused).
  std::vector<int> held;

  // The order matters: channels are halted before the chunks they play are freed, and chunks are
  // freed while the mixer is still open.
  ~Device() {
    Mix_HaltChannel(-1);
    for (auto& [clip, chunk] : chunks) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

SdlMixerAudio::SdlMixerAudio(const ClipLibrary& clips) : AudioBackend(clips) {}

SdlMixerAudio::~SdlMixerAudio() { Close(); }

bool SdlMixerAudio::Open() {
  if (device_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReportError(std::string("audio: no audio driver (") + SDL_GetError() +
                "); playing without sound");
    return false;
  }
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kChunkSamples) != 0) {
    ReportError(std::string("audio: cannot open the sound device (") + Mix_GetError() +
                "); playing without sound");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = std::make_unique<Device>();
  device_->channels.resize(static_cast<std::size_t>(Mix_AllocateChannels(kMixChannels)));

  for (const std::string& name : Clips().Names()) {
    const Clip* clip = Clips().Find(name);
    std::string error;
    std::vector<Uint8> converted = ToDeviceFormat(*clip, error);
    Mix_Chunk* chunk =
        converted.empty()
            ? nullptr
            : Mix_QuickLoad_RAW(converted.data(), static_cast<Uint32>(converted.size()));
    if (!chunk) {
      ReportError("audio: cannot load clip '" + name + "' (" +
                  (error.empty() ? Mix_GetError() : error) + ")");
      continue;
    }
    device_->samples.push_back(std::move(converted));
    device_->chunks[clip] = chunk;
  }

  OnGlobalVolume(GlobalVolume());
  for (const auto& [source, state] : Sources()) {
    if (state.loopState == LoopState::Stopped || !state.loop) continue;
    OnLoopPlay(source, *state.loop);
    if (state.loopState == LoopState::Paused) OnLoopPause(source);
  }
  return true;
}

void SdlMixerAudio::Close() { device_.reset(); }

int SdlMixerAudio::ActiveChannels() const { return device_ ? Mix_Playing(-1) : 0; }

std::size_t SdlMixerAudio::LoadedClips() const { return device_ ? device_->chunks.size() : 0; }

int SdlMixerAudio::StartChannel(const Clip& clip, float volume, SourceId source, bool loop) {
  auto chunk = device_->chunks.find(&clip);
  // A clip that failed to load in Open has no chunk, so it is skipped without a new error.
  if (chunk == device_->chunks.end()) return -1;
  // A free channel is picked before starting so its volume is right from the
  // first sample; channels only turn free on the mixer thread, never busy.
  const int channel = Mix_GroupAvailable(-1);
  if (channel < 0 || channel >= static_cast<int>(device_->channels.size())) {
    return -1;  // every channel busy: this sound is dropped
  }
  device_->channels[channel] = {.used = true, .source = source, .volume = volume};
  ApplyVolume(channel);
  if (Mix_PlayChannel(channel, chunk->second, loop ? -1 : 0) < 0) {
    ReportError("audio: cannot play '" + clip.name + "' (" + Mix_GetError() + ")");
    device_->channels[channel].used = false;
    return -1;
  }
  return channel;
}

void SdlMixerAudio::ApplyVolume(int channel) const {
  const Device::Channel& c = device_->channels[channel];
  float gain = Gain(c.source, c.volume);
  // With a global volume of 0.5 and a source volume of 0.5, a loop's channel gets 64 and the
  // master volume halves it again, giving a quarter. Using Gain here would apply the global part
  // twice.
  if (kHasMasterVolume) {
    // The master volume carries the global part; undo it here.
    gain = SourceMuted(c.source) ? 0.f : c.volume * SourceVolume(c.source);
  }
  Mix_Volume(channel, MixVolume(gain));
}

void SdlMixerAudio::ApplySource(SourceId source) const {
  for (std::size_t i = 0; i < device_->channels.size(); ++i) {
    const Device::Channel& c = device_->channels[i];
    // A one-shot that has ended still counts as used; setting its idle channel's volume has no
    // lasting effect, as StartChannel sets it again.
    if (c.used && c.source == source) ApplyVolume(static_cast<int>(i));
  }
}

void SdlMixerAudio::OnGlobalVolume(float volume) {
  if (!device_) return;
#if SDL_MIXER_VERSION_ATLEAST(2, 6, 0)
  Mix_MasterVolume(MixVolume(volume));
#else
  (void)volume;
  for (std::size_t i = 0; i < device_->channels.size(); ++i) {
    if (device_->channels[i].used) ApplyVolume(static_cast<int>(i));
  }
#endif
}

void SdlMixerAudio::OnOneShot(const Clip& clip, float volume, SourceId source) {
  if (device_) StartChannel(clip, volume, source, false);
}

void SdlMixerAudio::OnSourceVolume(SourceId source, float) {
  if (device_) ApplySource(source);
}

void SdlMixerAudio::OnSourceMuted(SourceId source, bool) {
  if (device_) ApplySource(source);
}

void SdlMixerAudio::OnLoopPlay(SourceId source, const Clip& clip) {
  if (!device_) return;
  // Frees the source's previous loop first, so a source never holds two loop channels. If no
  // channel can be had, no entry is made and later pause, resume or stop calls do nothing.
  OnLoopStop(source);
  const int channel = StartChannel(clip, 1.f, source, true);
  if (channel >= 0) device_->loopChannels[source] = channel;
}

void SdlMixerAudio::OnLoopPause(SourceId source) {
  if (!device_) return;
  auto it = device_->loopChannels.find(source);
  if (it != device_->loopChannels.end()) Mix_Pause(it->second);
}

void SdlMixerAudio::OnLoopResume(SourceId source) {
  if (!device_) return;
  auto it = device_->loopChannels.find(source);
  if (it != device_->loopChannels.end()) Mix_Resume(it->second);
}

void SdlMixerAudio::OnLoopStop(SourceId source) {
  if (!device_) return;
  auto it = device_->loopChannels.find(source);
  if (it == device_->loopChannels.end()) return;
  Mix_HaltChannel(it->second);
  device_->channels[it->second].used = false;
  device_->loopChannels.erase(it);
}

void SdlMixerAudio::OnSourceRelease(SourceId source) {
  if (!device_) return;
  device_->loopChannels.erase(source);
  // Unlike OnLoopStop, this also cuts off the source's one-shots. The loop's channel carries the
  // same source, so this scan halts it too.
  for (std::size_t i = 0; i < device_->channels.size(); ++i) {
    Device::Channel& c = device_->channels[i];
    if (c.used && c.source == source) {
      Mix_HaltChannel(static_cast<int>(i));
      c.used = false;
    }
  }
}

void SdlMixerAudio::OnSilenced(bool silenced) {
  if (!device_) return;
  if (silenced) {
    device_->held.clear();
    for (int i = 0; i < static_cast<int>(device_->channels.size()); ++i) {
      if (Mix_Playing(i) && !Mix_Paused(i)) {
        Mix_Pause(i);
        device_->held.push_back(i);
      }
    }
  } else {
    for (int channel : device_->held) Mix_Resume(channel);
    device_->held.clear();
  }
}

}  // namespace engine
