#pragma once
// The clips of an Animator and the rules that pick one, as written in content
// (the Animator's `controller` field):
//
//   "controller": {
//     "clips": [
//       {"name": "idle", "loop": true, "tracks": [
//         {"property": "scale", "keys": [[0, [1, 1, 1]], [0.5, [1.1, 1.1, 1]], [1, [1, 1, 1]]]}]},
//       {"name": "anim", "when": "isAnim", "loop": true, "tracks": [
//         {"property": "position", "keys": [[0, [0, 0, 0]], [0.3, [0, 40, 0]]]}]},
//       {"name": "close", "tracks": [
//         {"target": "Lid", "property": "rotation", "keys": [[0, [0, 0, 0]], [0.4, [-110, 0,
//         0]]]}]}
//     ],
//     "onTrigger": {"close-box": "close"}
//   }
//
// Clip: `name` (unique), optional `loop` (false), optional `when`, `tracks`.
// Track: `property` — "position" (local position; on a UI object its
// anchoredPosition, x and y), "rotation" (local Euler degrees, blended per
// axis so a sweep may pass 180), "scale" (local scale) or "color" (the Image
// colour, else the Text colour, [r, g, b] or [r, g, b, a]); optional `target`,
// a child path from the animator's object ("Lid", "Panel/Needle"); `keys`,
// [time, value] pairs in seconds, times not decreasing. Values blend linearly
// between keys and hold the first and last key outside them. A clip lasts until
// its latest key; a looping clip starts over then, another holds its last key.
//
// Choosing: `when` is a bool parameter name, "!name" for false, or a list of
// these that must all hold. The first clip in the list whose `when` holds
// plays; when none does, the first clip without `when` plays. `onTrigger` maps
// a trigger to the clip it starts at once; that clip plays to its end and stays
// there until a bool parameter changes, when the rules choose again.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AnimatorController {
 public:
  enum class Property { Position, Rotation, Scale, Color };

  struct Key {
    float time = 0;
    Vec3 vec;     // position, rotation, scale
    Color color;  // colour tracks
  };
  struct Track {
    std::string target;  // child path; empty for the animator's own object
    Property property = Property::Scale;
    std::vector<Key> keys;

    Vec3 VecAt(float time) const;
    Color ColorAt(float time) const;
  };
  struct Condition {
    std::string parameter;
    bool value = true;
  };
  struct Clip {
    std::string name;
    bool loop = false;
    std::vector<Condition> when;  // empty: the default clip
    std::vector<Track> tracks;
    float length = 0;  // time of the latest key
  };

  std::vector<Clip> clips;
  std::vector<std::pair<std::string, int>> onTrigger;  // trigger -> clip index

  /// Reads the content format above; false with `error` naming the place
  /// ("clips[1].tracks[0].keys[2]: ...") for bad input. Empty text is no clips.
  static bool Parse(std::string_view json, AnimatorController& out, std::string& error);
  /// The content check of an Animator's `controller` field: Parse's error, or empty.
  static std::string Check(const FieldValue& value);

  /// Index of the clip named `name`, or -1.
  int FindClip(std::string_view name) const;
  /// The clip the bool parameters choose (see the top of this file), or -1.
  int Choose(const std::function<bool(const std::string&)>& getBool) const;
  /// The clip a trigger starts, or -1 when it starts none.
  int TriggerClip(std::string_view trigger) const;
  /// Some clip's `when` names this parameter.
  bool UsesParameter(std::string_view name) const;
};

}  // namespace engine
