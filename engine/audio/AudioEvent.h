#pragma once
// One request the game made of the audio backend, as the headless backend
// records it. Records hold no times, so a scenario gives the same list on
// every run.

#include <cstdint>
#include <string>

namespace engine {

using SourceId = std::uint32_t;

struct AudioEvent {
  enum class Kind {
    OneShot,
    GlobalVolume,
    SourceVolume,
    SourceMute,
    LoopPlay,
    LoopPause,
    LoopResume,
    LoopStop,
    SourceRelease,
  };

  Kind kind = Kind::OneShot;
  std::string clip{};   // OneShot, LoopPlay
  SourceId source = 0;  // every kind but GlobalVolume
  float volume = 0.f;   // OneShot: requested scale; GlobalVolume, SourceVolume: the new value
  float gain = 0.f;     // OneShot, LoopPlay: what a listener hears at the start (0 if silenced)
  bool muted = false;   // SourceMute

  /// Stable lower-case name of a kind ("oneshot", "global_volume", ...).
  static const char* KindName(Kind kind);

  /// One JSON object with the fields that matter for the kind, e.g.
  /// {"kind":"oneshot","clip":"stack","source":3,"volume":1,"gain":1}.
  std::string ToJson() const;

  bool operator==(const AudioEvent&) const = default;
};

}  // namespace engine
