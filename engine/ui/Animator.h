#pragma once
// Plays simple clips on its object (or children): scale, local position,
// rotation, or an Image/Text colour between keyframes. Which clip plays follows
// bool parameters and triggers set by game code, by the rules in the
// `controller` field (format: AnimatorController.h).
//
// The component's enable switch gates playback: a disabled (or inactive)
// animator holds its pose; enabling it again starts over with the clip the
// parameters choose. Parameters and unconsumed triggers survive disabling.
// Playback advances in the frame's animation phase (UiSystem) by scaled time,
// or by real time with `updateMode` "unscaled".

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/AnimatorController.h"

namespace engine {

class GameObject;

class Animator : public Component {
  ENGINE_COMPONENT(Animator)
 public:
  JsonText controller;
  /// "scaled" (game time, stops while paused) or "unscaled" (real time).
  std::string updateMode = "scaled";

  static void Reflect(TypeBuilder<Animator>& t);

  void SetBool(const std::string& name, bool value);
  /// A parameter never set reads false.
  bool GetBool(const std::string& name) const;
  /// Starts the trigger's clip at the next step; an unmapped trigger stays set.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;

  /// Replaces the clips (for animators built in code); playback starts over.
  void SetController(AnimatorController c);
  const AnimatorController& Controller() const { return clips; }
  /// The playing clip's name; empty when none plays.
  const std::string& CurrentClip() const;
  /// Seconds into the playing clip (held at its length once a one-shot clip ends).
  float ClipTime() const { return time; }
  bool UsesUnscaledTime() const { return updateMode == "unscaled"; }

  /// Moves playback on by `dt` seconds and applies the pose; the UI system calls
  /// it once per frame for each active, enabled animator.
  void Step(float dt);

  void Awake() override;
  void OnEnable() override;

 private:
  void Load();
  void Play(int clip, bool fromTrigger);
  void Apply();
  void WarnOnce(const std::string& key, const std::string& message);

  AnimatorController clips;
  bool loaded = false;
  std::map<std::string, bool, std::less<>> bools;
  std::vector<std::string> triggers;  // pending, in the order they were set
  int current = -1;
  float time = 0;
  bool playingTrigger = false;           // the clip was started by a trigger
  bool rulesChanged = true;              // a parameter changed (or playback restarts)
  std::vector<Ref<GameObject>> targets;  // per track of the current clip
  std::set<std::string> warned;
};

}  // namespace engine
