/*
 * Turns pending triggers and bool parameters into one playing clip and writes its pose onto the
 * object or its children. The parameter and trigger setters only record state; Step then consumes
 * a trigger or chooses by the rules, advances the time and calls Apply. Play looks up each track's
 * target once into `targets`, which Apply reads by track index, so the two lists must stay
 * aligned. A `current` of -1 means no clip, and Step then leaves the pose alone.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.FIELD(controller)
      .Check(&AnimatorController::Check)
      .FIELD(updateMode)
      .Check([](const FieldValue& v) -> std::string {
        const std::string mode =
            std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
        return mode == "scaled" || mode == "unscaled"
                   ? std::string()
                   : "unknown updateMode \"" + mode + "\" (expected scaled or unscaled)";
      })
      .METHOD(SetTrigger)
      .METHOD(ResetTrigger)
      .Readout("parameters", FieldKind::Json, [](const Animator& a) -> FieldValue {
        nlohmann::json params = nlohmann::json::object();
        for (const auto& [name, value] : a.bools) params[name] = value;
        return params.dump();
      })
      .Readout("triggers", FieldKind::Json, [](const Animator& a) -> FieldValue {
        return nlohmann::json(a.triggers).dump();
      })
      .Readout("clip", FieldKind::String, [](const Animator& a) -> FieldValue { return a.CurrentClip(); });
}

void Animator::Awake() {
  Load();
  if (auto* ui = GetEngine().Find<UiSystem>())
    ui->AddAnimator(*this);
  else
    WarnOnce("#ui", "no UI system: this animator will not play");
}

void Animator::OnEnable() {
  // Switching an animator on starts it over; its parameters stay.
  current = -1;
  time = 0;
  playingTrigger = false;
  // With `current` at -1, whatever clip the next Step chooses counts as a change, so even the one
  // that was playing restarts from 0.
  rulesChanged = true;
}

// `loaded` is set before parsing, so bad text is logged once rather than on each Step, and clips
// given by SetController are not overwritten from the field.
void Animator::Load() {
  if (loaded) return;
  loaded = true;
  std::string error;
  if (!AnimatorController::Parse(controller.text, clips, error))
    Log::Error("Animator ", GetGameObject().Path(), ": controller: ", error);
}

void Animator::SetController(AnimatorController c) {
  clips = std::move(c);
  loaded = true;
  current = -1;
  time = 0;
  playingTrigger = false;
  rulesChanged = true;
}

void Animator::SetBool(const std::string& name, bool value) {
  // Before loading, the clip list is still empty, and checking then would warn about valid names.
  if (loaded && !clips.UsesParameter(name))
    WarnOnce("bool " + name, "no clip uses the parameter \"" + name + "\"");
  auto it = bools.find(name);
  bool old = it != bools.end() && it->second;
  bools[name] = value;
  // An unset parameter counts as false, so a first SetBool to false stores the value without
  // making Step choose again.
  if (old != value) rulesChanged = true;
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools.find(name);
  return it != bools.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
  if (loaded && clips.TriggerClip(name) < 0)
    WarnOnce("trigger " + name, "no clip is started by the trigger \"" + name + "\"");
  if (!IsTriggerSet(name)) triggers.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
  triggers.erase(std::remove(triggers.begin(), triggers.end(), name), triggers.end());
}

bool Animator::IsTriggerSet(const std::string& name) const {
  return std::find(triggers.begin(), triggers.end(), name) != triggers.end();
}

const std::string& Animator::CurrentClip() const {
  static const std::string none;
  return current >= 0 ? clips.clips[current].name : none;
}

void Animator::Play(int clip, bool fromTrigger) {
  current = clip;
  time = 0;
  playingTrigger = fromTrigger;
  targets.clear();
  if (clip < 0) return;
  const auto& c = clips.clips[clip];
  for (const auto& track : c.tracks) {
    GameObject* go = &GetGameObject();
    if (!track.target.empty()) {
      Transform* t = GetTransform().Find(track.target);
      go = t ? &t->GetGameObject() : nullptr;
      if (!go)
        WarnOnce("target " + track.target,
                 "clip \"" + c.name + "\": no child \"" + track.target + "\"");
    }
    // This only warns: the track is kept, and Apply looks the components up each time, so an Image
    // added later is still coloured.
    if (go && track.property == AnimatorController::Property::Color && !go->GetComponent<Image>() &&
        !go->GetComponent<Text>())
      WarnOnce("color " + track.target,
               "clip \"" + c.name + "\": colour track on an object without Image or Text");
    // A missing child is stored as a null entry, not skipped, so targets[i] still belongs to
    // tracks[i].
    targets.emplace_back(go);
  }
}

void Animator::Step(float dt) {
  Load();
  // A trigger's clip starts at once; the first mapped one set is consumed.
  for (auto it = triggers.begin(); it != triggers.end(); ++it) {
    int clip = clips.TriggerClip(*it);
    if (clip < 0) continue;
    // With a and b pending and only b mapped, b plays and a stays queued. The erase invalidates
    // `it`, so the loop must end here; other mapped triggers wait for later steps.
    triggers.erase(it);
    Play(clip, true);
    // Bool changes made before this step no longer cause a choice, so the trigger's clip stays
    // until a bool changes again.
    rulesChanged = false;
    break;
  }
  if (rulesChanged) {
    rulesChanged = false;
    int chosen = clips.Choose([this](const std::string& n) { return GetBool(n); });
    // An unchanged choice plays on undisturbed, but after a trigger's clip the chosen one starts
    // over even if it is the same clip.
    if (playingTrigger || chosen != current) Play(chosen, false);
  }
  if (current < 0) return;
  const auto& clip = clips.clips[current];
  time += std::max(dt, 0.f);
  // Frame times summed in float fall a hair short of the length; that close
  // counts as the end, so a one-shot clip lands on its last key in time.
  constexpr float kEndSlack = 1e-4f;
  // With a length of 2, a time of 2.5 wraps to 0.5, keeping the overshoot. The length test keeps
  // fmod from a zero divisor, which would give NaN.
  if (clip.loop && clip.length > 0)
    time = std::fmod(time, clip.length);
  else if (time >= clip.length - kEndSlack)
    time = clip.length;
  Apply();
}

void Animator::Apply() {
  const auto& clip = clips.clips[current];
  for (size_t i = 0; i < clip.tracks.size() && i < targets.size(); ++i) {
    GameObject* go = targets[i].Get();
    if (!go || go->IsDestroyed()) continue;
    const auto& track = clip.tracks[i];
    Transform& t = go->GetTransform();
    // Only changed values are written, so a finished clip leaves transforms still.
    switch (track.property) {
      case AnimatorController::Property::Position: {
        Vec3 v = track.VecAt(time);
        // A RectTransform takes x and y as its anchored position, and the track's z is ignored.
        if (auto* rt = go->GetComponent<RectTransform>())
          rt->anchoredPosition = {v.x, v.y};
        else if (t.LocalPosition() != v)
          t.SetLocalPosition(v);
        break;
      }
      case AnimatorController::Property::Rotation: {
        Quat q = Quat::FromEuler(track.VecAt(time));
        if (t.LocalRotation() != q) t.SetLocalRotation(q);
        break;
      }
      case AnimatorController::Property::Scale: {
        Vec3 v = track.VecAt(time);
        if (t.LocalScale() != v) t.SetLocalScale(v);
        break;
      }
      case AnimatorController::Property::Color: {
        Color c = track.ColorAt(time);
        if (auto* image = go->GetComponent<Image>())
          image->color = c;
        else if (auto* text = go->GetComponent<Text>())
          text->color = c;
        break;
      }
    }
  }
}

// The key decides what counts as a repeat, not the message; its prefix keeps a bool and a trigger
// of the same name apart.
void Animator::WarnOnce(const std::string& key, const std::string& message) {
  if (warned.insert(key).second) Log::Warning("Animator ", GetGameObject().Path(), ": ", message);
}

}  // namespace engine
