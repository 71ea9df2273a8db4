/*
 * Turns controller JSON into clips, tracks and trigger links, then answers which clip should play
 * and what a track's value is at a given time. Parse drives a Reader that walks the document top
 * down and stops at the first problem, passing a path such as clips[1].tracks[0] along for the
 * message. The lookups rely on what parsing guarantees: each track has at least one key, key times
 * never decrease, and triggers hold indexes into the clip list. Playback state is not kept here,
 * so callers pass in the time and a way to read bool parameters.
 */
#include "engine/ui/AnimatorController.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

// Reads a content structure; every failure names its place in the controller.
class Reader {
 public:
  // Holds the first failure only, so a later, less specific one can't replace it.
  std::string error;

  // The result is always false, which lets callers report and leave in one return statement.
  bool Fail(const std::string& where, const std::string& message) {
    if (error.empty()) error = where + ": " + message;
    return false;
  }

  // Callers check that the value is an object first, since key() is valid only when iterating one.
  // A misspelt optional key is thus reported instead of silently ignored.
  bool OnlyKeys(const json& obj, std::initializer_list<std::string_view> allowed,
                const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        return Fail(where, "unknown key \"" + it.key() + "\"");
    return true;
  }

  // Sets no error, so the caller can word one for its own value. The out array needs room for
  // maxCount floats, and slots past the input's length keep what the caller put there.
  bool Floats(const json& v, float* out, size_t minCount, size_t maxCount) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      out[i] = v[i].get<float>();
    }
    return true;
  }

  // Splits "!open" into parameter "open" with value false, while "open" gives value true. A lone
  // "!" is empty once the mark is removed and fails like an empty string.
  bool Condition(const json& v, AnimatorController::Condition& out, const std::string& where) {
    if (!v.is_string()) return Fail(where, "expected a parameter name or \"!name\"");
    std::string name = v.get<std::string>();
    out.value = true;
    if (!name.empty() && name[0] == '!') {
      out.value = false;
      name.erase(0, 1);
    }
    if (name.empty()) return Fail(where, "empty parameter name");
    out.parameter = std::move(name);
    return true;
  }

  bool Track(const json& v, AnimatorController::Track& out, const std::string& where) {
    if (!v.is_object()) return Fail(where, "expected an object");
    if (!OnlyKeys(v, {"property", "target", "keys"}, where)) return false;
    // The property is settled before the keys because it decides whether their values are read as
    // vectors or colours.
    auto prop = v.find("property");
    if (prop == v.end() || !prop->is_string())
      return Fail(where, "\"property\" must be position, rotation, scale or color");
    const std::string p = prop->get<std::string>();
    using P = AnimatorController::Property;
    if (p == "position")
      out.property = P::Position;
    else if (p == "rotation")
      out.property = P::Rotation;
    else if (p == "scale")
      out.property = P::Scale;
    else if (p == "color")
      out.property = P::Color;
    else
      return Fail(where,
                  "unknown property \"" + p + "\" (expected position, rotation, scale or color)");
    if (auto t = v.find("target"); t != v.end()) {
      if (!t->is_string()) return Fail(where, "\"target\" must be a child path");
      out.target = t->get<std::string>();
    }
    auto keys = v.find("keys");
    if (keys == v.end() || !keys->is_array() || keys->empty())
      return Fail(where, "\"keys\" must be a non-empty list of [time, value]");
    for (size_t i = 0; i < keys->size(); ++i) {
      const json& k = (*keys)[i];
      const std::string at = where + ".keys[" + std::to_string(i) + "]";
      if (!k.is_array() || k.size() != 2 || !k[0].is_number())
        return Fail(at, "expected [time, value]");
      AnimatorController::Key key;
      key.time = k[0].get<float>();
      if (key.time < 0) return Fail(at, "time must not be negative");
      // Equal times are allowed and make a jump: the value switches at that instant without
      // blending.
      if (!out.keys.empty() && key.time < out.keys.back().time)
        return Fail(at, "time must not be less than the previous key's");
      // The last slot starts at 1 so that a colour given as [r, g, b] comes out opaque.
      float f[4] = {0, 0, 0, 1};
      if (out.property == P::Color) {
        if (!Floats(k[1], f, 3, 4)) return Fail(at, "a colour is [r, g, b] or [r, g, b, a]");
        key.color = {f[0], f[1], f[2], f[3]};
      } else {
        if (!Floats(k[1], f, 3, 3)) return Fail(at, "the value must be [x, y, z]");
        key.vec = {f[0], f[1], f[2]};
      }
      out.keys.push_back(key);
    }
    return true;
  }

  // Length starts at the clip's default of 0 and grows with its tracks, so a clip without tracks
  // is valid and has length 0.
  bool Clip(const json& v, AnimatorController::Clip& out, const std::string& where) {
    if (!v.is_object()) return Fail(where, "expected an object");
    if (!OnlyKeys(v, {"name", "loop", "when", "tracks"}, where)) return false;
    auto name = v.find("name");
    if (name == v.end() || !name->is_string() || name->get<std::string>().empty())
      return Fail(where, "\"name\" must be a non-empty string");
    out.name = name->get<std::string>();
    if (auto loop = v.find("loop"); loop != v.end()) {
      if (!loop->is_boolean()) return Fail(where, "\"loop\" must be true or false");
      out.loop = loop->get<bool>();
    }
    if (auto when = v.find("when"); when != v.end()) {
      // A single condition and a list both end up in the same vector. An empty list is refused
      // because an empty vector marks a default clip.
      if (when->is_array()) {
        if (when->empty())
          return Fail(where + ".when", "an empty list; leave \"when\" out for the default clip");
        for (size_t i = 0; i < when->size(); ++i) {
          AnimatorController::Condition c;
          if (!Condition((*when)[i], c, where + ".when[" + std::to_string(i) + "]")) return false;
          out.when.push_back(std::move(c));
        }
      } else {
        AnimatorController::Condition c;
        if (!Condition(*when, c, where + ".when")) return false;
        out.when.push_back(std::move(c));
      }
    }
    if (auto tracks = v.find("tracks"); tracks != v.end()) {
      if (!tracks->is_array()) return Fail(where, "\"tracks\" must be a list");
      for (size_t i = 0; i < tracks->size(); ++i) {
        AnimatorController::Track t;
        if (!Track((*tracks)[i], t, where + ".tracks[" + std::to_string(i) + "]")) return false;
        // The last key is the latest one because Track rejects decreasing times, and back() is
        // valid because it rejects empty key lists. This must be read before the track is moved
        // away.
        out.length = std::max(out.length, t.keys.back().time);
        out.tracks.push_back(std::move(t));
      }
    }
    return true;
  }
};

// The keys around `time`: index of the last key at or before it, and the blend
// toward the next one.
template <class Get, class Blend>
auto Sample(const std::vector<AnimatorController::Key>& keys, float time, Get get, Blend blend) {
  // Needs at least one key, which parsing ensures. Times at or before the first key hold its
  // value.
  if (time <= keys.front().time) return get(keys.front());
  // Finds the first key later than the time, so with keys at 0, 0.5, 0.5 and 1, time 0.5 starts
  // from the second of the equal pair.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time < keys[i].time) {
      const auto& a = keys[i - 1];
      const auto& b = keys[i];
      const float span = b.time - a.time;
      // For keys at 0.5 and 1, time 0.6 gives 0.1 / 0.5 = 0.2, a fifth of the way to the later
      // key.
      return blend(get(a), get(b), span > 0 ? (time - a.time) / span : 1.f);
    }
  }
  return get(keys.back());
}

}  // namespace

// Meant for position, rotation and scale tracks; parsing fills only the colour of a colour track's
// keys.
Vec3 AnimatorController::Track::VecAt(float time) const {
  return Sample(
      keys, time, [](const Key& k) { return k.vec; },
      [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; });
}

Color AnimatorController::Track::ColorAt(float time) const {
  return Sample(
      keys, time, [](const Key& k) { return k.color; },
      [](Color a, Color b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                     a.a + (b.a - a.a) * t};
      });
}

// The output is reset first, so nothing from an earlier parse remains. After a failure it may
// still hold the clips read before the bad one, so use it only when the result is true.
bool AnimatorController::Parse(std::string_view text, AnimatorController& out, std::string& error) {
  out = {};
  error.clear();
  if (text.empty()) return true;
  // With exceptions off, malformed text yields a discarded value, which has to be tested before
  // any other use.
  json doc = json::parse(text, nullptr, /*allow_exceptions*/ false);
  Reader r;
  if (doc.is_discarded()) {
    error = "malformed JSON";
    return false;
  }
  // Copies the reader's message out on failure, so each early return below carries it.
  auto fail = [&](bool ok) {
    if (!ok) error = r.error;
    return ok;
  };
  if (!doc.is_object()) return fail(r.Fail("controller", "expected an object with \"clips\""));
  if (!r.OnlyKeys(doc, {"clips", "onTrigger"}, "controller")) return fail(false);
  auto clips = doc.find("clips");
  if (clips == doc.end() || !clips->is_array())
    return fail(r.Fail("controller", "\"clips\" must be a list"));
  std::set<std::string> names;
  for (size_t i = 0; i < clips->size(); ++i) {
    Clip c;
    const std::string where = "clips[" + std::to_string(i) + "]";
    if (!r.Clip((*clips)[i], c, where)) return fail(false);
    // The name is checked before the clip is moved into the list, while c.name is still intact.
    if (!names.insert(c.name).second)
      return fail(r.Fail(where, "a second clip named \"" + c.name + "\""));
    out.clips.push_back(std::move(c));
  }
  // Triggers are read after all clips, so they can name any of them. They are stored as indexes,
  // so reordering or removing clips later would point them at the wrong clip.
  if (auto trig = doc.find("onTrigger"); trig != doc.end()) {
    if (!trig->is_object()) return fail(r.Fail("onTrigger", "expected {\"trigger\": \"clip\"}"));
    for (auto it = trig->begin(); it != trig->end(); ++it) {
      const std::string where = "onTrigger." + it.key();
      if (!it->is_string()) return fail(r.Fail(where, "expected a clip name"));
      int clip = out.FindClip(it->get<std::string>());
      if (clip < 0) return fail(r.Fail(where, "no clip named \"" + it->get<std::string>() + "\""));
      out.onTrigger.emplace_back(it.key(), clip);
    }
  }
  return true;
}

// Parse's result can be ignored here: the error is cleared at the start and filled on each
// failure, so an empty string means valid.
std::string AnimatorController::Check(const FieldValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return "expected a controller";
  AnimatorController scratch;
  std::string error;
  Parse(*text, scratch, error);
  return error;
}

int AnimatorController::FindClip(std::string_view name) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return static_cast<int>(i);
  return -1;
}

// List order is priority. With idle (no condition), run (isRun) and jump (isJump), both parameters
// true gives 1 for run, and both false gives 0 for idle. The default clip is only remembered
// during the scan, so its place in the list does not let it beat a conditional clip.
int AnimatorController::Choose(const std::function<bool(const std::string&)>& getBool) const {
  int fallback = -1;
  for (size_t i = 0; i < clips.size(); ++i) {
    const Clip& c = clips[i];
    if (c.when.empty()) {
      if (fallback < 0) fallback = static_cast<int>(i);
      continue;
    }
    bool holds = std::all_of(c.when.begin(), c.when.end(),
                             [&](const Condition& w) { return getBool(w.parameter) == w.value; });
    if (holds) return static_cast<int>(i);
  }
  return fallback;
}

int AnimatorController::TriggerClip(std::string_view trigger) const {
  for (auto& [name, clip] : onTrigger)
    if (name == trigger) return clip;
  return -1;
}

bool AnimatorController::UsesParameter(std::string_view name) const {
  for (const Clip& c : clips)
    for (const Condition& w : c.when)
      if (w.parameter == name) return true;
  return false;
}

}  // namespace engine
