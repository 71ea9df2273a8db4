/*
 * Turns one text line into either an immediate effect on the game or a request to the caller.
 * Apply checks the encoding, splits the line into words and picks a branch by the first word; the
 * longer commands go on to ApplyTesterCommand and ApplyReplayCommand. Input goes to runtime.input,
 * while frame counts, waits, dumps and check lines are returned in the ScriptStep. Nothing here
 * runs a frame: a wait is a pair of closures that the caller polls between frames. Those closures
 * refer to the runtime's engine, so a step must not outlive it. Errors come back as text, and an
 * empty string means the line was accepted.
 */
#include "app/script/ScriptCommands.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/content/StateDump.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/sdk/ScriptedRewardedAds.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"

namespace app {

namespace {
// Splits on runs of whitespace, so no word is empty and a carriage return at the line's end
// disappears. Callers rely on this when they read a word's first character unchecked.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF): script lines name objects and texts, and a dump
// prints them as JSON, which holds nothing else.
bool IsUtf8(std::string_view s) {
  // Decodes one code point a round. The bytes E2 82 AC give extra = 2 and min = 0x800; the lead
  // byte contributes 2, the next makes it 0x82 and the last 0x20AC, which is in range.
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    unsigned min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i <= static_cast<size_t>(extra)) return false;  // cut short
    unsigned cp = c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // `min` is the smallest code point that needs this many bytes, so C0 80, which decodes to 0,
    // is refused as overlong.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

constexpr const char* kDumpKinds = "instances, prefs, events, object /Path or tag TAG";

// The dumps a line may ask for: everything, one part, one object or one tag
// (paths and tags may hold spaces: "/Main Camera", "audience group").
bool KnownDump(const std::vector<std::string>& w) {
  if (w.size() == 1) return true;
  // Two words must name a whole part; "object" and "tag" need a third word and fail here without
  // one.
  if (w.size() == 2) return w[1] == "instances" || w[1] == "prefs" || w[1] == "events";
  return (w[1] == "object" && w[2][0] == '/') || w[1] == "tag";
}

// Script numbers: finite and within `limit`; "nan", "inf" and 1e30 are typing
// mistakes, not amounts to run or places to touch.
constexpr float kMaxCoordinate = 1e6f;  // screen pixels
constexpr float kMaxFrames = 1e6f;      // about four and a half hours of play

// The whole word must parse, so "12px" fails. An overflowing number becomes infinite and is
// refused too. Negative numbers pass, so callers that need a lower bound test it themselves, and
// `out` is written even on failure.
bool Number(const std::string& s, float& out, float limit = kMaxCoordinate) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return !s.empty() && *end == 0 && std::isfinite(out) && std::fabs(out) <= limit;
}
}  // namespace

std::string ScriptCommands::Apply(const std::string& line, ScriptStep& step) {
  // Clears what the previous line left, so a caller may reuse one step without repeating an old
  // wait or dump.
  step = {};
  if (!IsUtf8(line)) return "not valid UTF-8 text";
  const std::vector<std::string> w = Words(line);
  if (w.empty() || w[0][0] == '#') return {};
  const std::string& cmd = w[0];
  engine::InputState& in = runtime.input;
  float x = 0, y = 0;
  auto twoNumbers = [&]() { return w.size() == 3 && Number(w[1], x) && Number(w[2], y); };

  if (cmd == "frames" || cmd == "seconds") {
    const bool frames = cmd == "frames";
    const float limit = frames ? kMaxFrames : kMaxFrames / 60;
    float n = 0;
    // A float holds whole numbers exactly up to 16777216, so the check for a whole frame count is
    // reliable across the allowed range.
    if (w.size() != 2 || !Number(w[1], n, limit) || n < 0 || (frames && n != std::floor(n)))
      return frames ? "frames needs a whole number from 0 to 1000000"
                    : "seconds needs a number from 0 to " + std::to_string(int(limit));
    // Seconds become frames at 60 a second, rounded to the nearest: 0.5 gives 30 and 0.01 gives 1.
    step.frames = frames ? static_cast<int>(n) : static_cast<int>(std::lround(n * 60));
  } else if ((cmd == "release" || cmd == "back") && w.size() != 1) {
    // Refused here, before the chain reaches the branches for release and back, so those need no
    // check of their own.
    return cmd + " takes no arguments";
  } else if (cmd == "press") {
    if (!twoNumbers()) return "press needs X Y, each within 1e6 pixels";
    in.PointerDown(x, y);
  } else if (cmd == "move") {
    if (!twoNumbers()) return "move needs X Y, each within 1e6 pixels";
    in.PointerMove(x, y);
  } else if (cmd == "release") {
    in.PointerUp();
  } else if (cmd == "tap") {
    if (!twoNumbers()) return "tap needs X Y, each within 1e6 pixels";
    // Both events are queued by the one line, with no frame run between them.
    in.PointerDown(x, y);
    in.PointerUp();
  } else if (cmd == "back") {
    in.Back();
  } else if (cmd == "click") {
    if (w.size() != 2) return "click needs an object path";
    step.acts = true;
    return Click(w[1]);
  } else if (cmd == "call") {
    if (w.size() < 2) return "call needs Component.Method";
    step.acts = true;
    return Call(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
  } else if (cmd == "network") {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "network needs on or off";
    step.acts = true;
    // The switch may be empty, and calling an empty std::function throws.
    if (network) network(w[1] == "on");
  } else if (cmd == "ads") {
    if (w.size() != 2) return "ads needs load-ok, load-fail, watch or close-early";
    step.acts = true;
    return Ads(w[1]);
  } else if (cmd == "at" || cmd == "delta" || cmd == "finger" || cmd == "resize") {
    return ApplyReplayCommand(w, step);
  } else if (cmd == "digest" || cmd == "state") {
    // Takes the line itself rather than its words, because a state value can hold spaces that must
    // survive. The ends are trimmed since ReplayVerifier expects the command at position 0 and
    // counts the digest's characters.
    const size_t from = line.find_first_not_of(" \t");
    const size_t to = line.find_last_not_of(" \t\r");
    step.check = line.substr(from, to - from + 1);
  } else if (cmd == "dump") {
    step.dump = true;
    // Joins the words with single spaces again, so a path such as "/Main Camera" comes back whole.
    for (size_t i = 1; i < w.size(); ++i) step.dumpWhat += (i > 1 ? " " : "") + w[i];
    if (!KnownDump(w)) return "unknown dump " + step.dumpWhat + " (" + kDumpKinds + ")";
  } else if (IsTesterCommand(cmd)) {
    // pref changes the game at once; until and steps merely wait, so a recording need not treat
    // them as actions.
    step.acts = cmd == "pref";
    return ApplyTesterCommand(line, w, step);
  } else {
    return "unknown command " + cmd;
  }
  return {};
}

std::string ScriptCommands::Click(const std::string& path) {
  engine::GameObject* go = runtime.engine.scenes.FindByPath(path);
  if (!go) return "no object at " + path;
  auto* button = go->GetComponent<engine::Button>();
  if (!button) return path + " has no Button";
  // Calls the button directly instead of queueing a touch, so no screen position is involved.
  button->Click();
  return {};
}

std::string ScriptCommands::Ads(const std::string& what) {
  // The cast gives null both when the runtime has no ad network and when it has another kind.
  auto* ads = dynamic_cast<engine::ScriptedRewardedAds*>(runtime.ads.get());
  if (!ads) return "ads lines drive the scripted ad network of headless runs only";
  struct Step {
    const char* name;
    bool (engine::ScriptedRewardedAds::*apply)();
    const char* needs;
  };
  // Pairs each word with the method that carries it out and the state that method needs. When the
  // method returns false, "load-ok" reports "ads load-ok: no ad is loading".
  static const Step kSteps[] = {{"load-ok", &engine::ScriptedRewardedAds::LoadOk, "loading"},
                                {"load-fail", &engine::ScriptedRewardedAds::LoadFail, "loading"},
                                {"watch", &engine::ScriptedRewardedAds::Watch, "showing"},
                                {"close-early", &engine::ScriptedRewardedAds::CloseEarly, "showing"}};
  for (const Step& s : kSteps)
    if (what == s.name) return (ads->*s.apply)() ? std::string() : std::string("ads ") + s.name + ": no ad is " + s.needs;
  return "ads needs load-ok, load-fail, watch or close-early";
}

std::string ScriptCommands::Call(const std::string& target, const std::vector<std::string>& args) {
  // Splits at the first dot, so anything after it, further dots included, is the method name.
  const size_t dot = target.find('.');
  if (dot == std::string::npos) return "call needs Component.Method";
  const std::string typeName = target.substr(0, dot), methodName = target.substr(dot + 1);
  const engine::TypeInfo* type = engine::TypeRegistry::Global().Find(typeName);
  if (!type) return "unknown component " + typeName;
  const engine::MethodInfo* method = type->FindMethod(methodName);
  if (!method) return typeName + " has no method " + methodName;
  // A type may have no instance function, or one that finds nothing; both end in the same error.
  engine::Component* c = type->instance ? type->instance() : nullptr;
  if (!c) return "no live " + typeName;
  // The count is checked before the call, so `call` receives as many texts as the method's arity
  // and is left to judge their contents.
  if (static_cast<int>(args.size()) != method->arity)
    return target + " takes " + std::to_string(method->arity) + " argument(s), got " +
           std::to_string(args.size());
  if (!method->call(*c, args)) return "bad arguments for " + target;
  return {};
}

// ---------------------------------------------------------------------------
// Lines that set and wait on state: pref, until, steps.

namespace {

constexpr float kDefaultWaitSeconds = 60;
constexpr int kFramesPerSecond = 60;

bool Int32(const std::string& s, std::int32_t& out) {
  if (s.empty()) return false;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would fail a good
  // number. On failure `out` keeps its value.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// A quoted VALUE may hold spaces: it runs to the closing quote (JSON escapes
// allowed); `rest` is what follows it.
bool QuotedValue(const std::string& text, nlohmann::json& value, std::string& rest) {
  // Position 0 is the opening quote, which the caller has already seen. A backslash skips the
  // character after it, so an escaped quote does not end the value; a backslash at the very end
  // pushes `i` past the size, hence the >= below.
  size_t i = 1;
  for (; i < text.size() && text[i] != '"'; ++i)
    if (text[i] == '\\') ++i;
  if (i >= text.size()) return false;
  // The caller passes one string as both `text` and `rest`, so the value must be parsed before
  // `rest` is overwritten.
  value = nlohmann::json::parse(text.substr(0, i + 1), nullptr, /*allow_exceptions*/ false);
  rest = text.substr(i + 1);
  return !value.is_discarded();
}

// A field dumps as VALUE when their JSON is equal; a text field also matches
// the VALUE word itself (`Text.text 50` waits for the text "50").
bool Matches(const nlohmann::json& actual, const nlohmann::json& expected, const std::string& word) {
  // For the word 50, `expected` is the number 50: a numeric field matches through the first test,
  // and a text field holding "50" through the second.
  return actual == expected || (actual.is_string() && actual.get<std::string>() == word);
}

}  // namespace

bool ScriptCommands::IsTesterCommand(const std::string& cmd) {
  return cmd == "pref" || cmd == "until" || cmd == "steps";
}

std::string ScriptCommands::ApplyTesterCommand(const std::string& line,
                                               const std::vector<std::string>& words,
                                               ScriptStep& step) {
  // until gets the raw line because splitting into words would break its quoted parts. Anything
  // that is not pref or until lands in Steps, so IsTesterCommand must be asked first.
  if (words[0] == "pref") return Pref(words);
  if (words[0] == "until") return Until(line, step);
  return Steps(words, step);
}

std::string ScriptCommands::Pref(const std::vector<std::string>& w) {
  std::int32_t value = 0;
  if (w.size() != 3 || !Int32(w[2], value)) return "pref needs KEY and a 32-bit integer VALUE";
  runtime.engine.Get<engine::PrefStore>().SetInt(w[1], value);
  return {};
}

std::string ScriptCommands::Until(const std::string& line, ScriptStep& step) {
  static const std::string kUsage = "until needs /Path Type.field VALUE [SECONDS]";
  // until /Path Type.field VALUE [SECONDS]; the path and VALUE may be quoted
  // texts with spaces ("/Main Camera").
  std::string rest = line.substr(line.find("until") + 5);
  // Takes the next word off the front of `rest`. `word` receives its plain text and `parsed` its
  // JSON form; an unquoted word that is not JSON, such as Ready, counts as a string. Returns false
  // at the line's end or on a bad quoted text.
  auto nextWord = [&rest](nlohmann::json& parsed, std::string& word) {
    rest.erase(0, rest.find_first_not_of(" \t"));
    if (rest.empty()) return false;
    if (rest[0] == '"') {
      if (!QuotedValue(rest, parsed, rest)) return false;
      word = parsed.get<std::string>();
      return true;
    }
    const size_t end = rest.find_first_of(" \t");
    word = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end);
    parsed = nlohmann::json::parse(word, nullptr, /*allow_exceptions*/ false);
    if (parsed.is_discarded()) parsed = word;
    return true;
  };
  nlohmann::json parsed, expected;
  std::string path, target, word;
  // || evaluates left to right and stops at a failure, which the order of the three words depends
  // on. The JSON forms of the path and the target are dropped; just that of VALUE is kept.
  if (!nextWord(parsed, path) || !nextWord(parsed, target) || !nextWord(expected, word)) return kUsage;
  const size_t dot = target.find('.');
  if (path.empty() || path[0] != '/' || dot == std::string::npos) return kUsage;
  const std::string type = target.substr(0, dot), field = target.substr(dot + 1);
  // A name error is returned at once instead of after a full wait.
  if (std::string bad = engine::CheckFieldName(type, field); !bad.empty()) return bad;
  const std::vector<std::string> tail = Words(rest);
  float seconds = kDefaultWaitSeconds;
  if (tail.size() > 1 || (tail.size() == 1 && (!Number(tail[0], seconds) || !(seconds >= 0))))
    return "until: SECONDS after VALUE must be one non-negative number";

  // The wait's upper bound in frames: the default of 60 seconds gives 3600, and 2.5 seconds gives
  // 150.
  step.frames = static_cast<int>(std::lround(seconds * kFramesPerSecond));
  // Shared by the two closures, so the timeout text can quote what the last check saw, even if the
  // closures are copied.
  auto last = std::make_shared<std::string>();
  engine::SceneManager& scenes = runtime.engine.scenes;
  step.until = [&scenes, path, type, field, expected, word, last]() {
    // Looked up anew at each check, because the object may appear, vanish or be replaced while
    // waiting. A missing object or component means "not yet", not an error.
    engine::GameObject* go = scenes.FindByPath(path);
    if (!go) {
      *last = "no object at " + path;
      return false;
    }
    const std::optional<nlohmann::json> value = engine::ReadField(*go, type, field);
    if (!value) {
      *last = path + " has no " + type;
      return false;
    }
    *last = value->dump();
    return Matches(*value, expected, word);
  };
  step.timeout = [path, target, expected, seconds, last]() {
    std::ostringstream out;
    out << "until " << path << " " << target << " " << expected.dump() << ": not within "
        << seconds << " s (last: " << *last << ")";
    return out.str();
  };
  return {};
}

std::string ScriptCommands::Steps(const std::vector<std::string>& w, ScriptStep& step) {
  std::int32_t n = 0;
  if (w.size() != 2 || !Int32(w[1], n) || n < 0 || n > kMaxFrames)
    return "steps needs a whole number from 0 to 1000000";
  const engine::Clock& clock = runtime.engine.clock;
  // The goal counts from the steps already run: with 100 done, "steps 50" waits for 150.
  const long goal = clock.fixedStepCount + n;
  // N steps take about N × 1.2 frames at time scale 1; the margin is a minute
  // of frames for a slowed game. A paused game runs none and fails.
  step.frames = static_cast<int>(std::ceil(n * clock.fixedDeltaTime * kFramesPerSecond)) + 1 +
                static_cast<int>(kDefaultWaitSeconds) * kFramesPerSecond;
  // Uses >= so that a frame running several fixed steps at once cannot jump past the goal
  // unnoticed. "steps 0" holds at the first check.
  step.until = [&clock, goal]() { return clock.fixedStepCount >= goal; };
  step.timeout = [&clock, goal, n]() {
    // Subtracting the steps still missing gives those that ran: with n 50, goal 150 and a count of
    // 130, 50 - 20 is 30.
    return "steps " + std::to_string(n) + ": only " + std::to_string(n - (goal - clock.fixedStepCount)) +
           " fixed steps ran (is the game paused?)";
  };
  return {};
}

// ---------------------------------------------------------------------------
// Lines of a recorded window session: at, delta, finger, resize.

std::string ScriptCommands::ApplyReplayCommand(const std::vector<std::string>& w, ScriptStep& step) {
  const std::string& cmd = w[0];
  engine::InputState& in = runtime.input;
  if (cmd == "at") {
    std::int32_t frame = 0;
    if (w.size() != 2 || !Int32(w[1], frame) || frame < 0) return "at needs a frame number from 0";
    const long done = runtime.engine.clock.frameCount;
    // FRAME is absolute, so it becomes a difference: at 100 frames done, "at 120" asks for 20 more
    // and "at 100" for none.
    if (frame < done)
      return "at " + w[1] + ": " + std::to_string(done) + " frames have already run (lines out of order?)";
    if (frame - done > kMaxFrames) return "at " + w[1] + ": more than 1000000 frames ahead";
    step.frames = static_cast<int>(frame - done);
  } else if (cmd == "delta") {
    float seconds = 0;
    if (w.size() != 2 || !Number(w[1], seconds, 1.f) || seconds < 0) return "delta needs seconds from 0 to 1";
    // The field is optional so that a frame time of 0 can be told from a line that sets none.
    step.delta = seconds;
  } else if (cmd == "finger") {
    static const std::string kUsage = "finger needs down|move ID X Y or up|cancel ID";
    std::int32_t id = 0;
    float x = 0, y = 0;
    // The word count goes with the verb: down and move carry a position, up and cancel do not. One
    // of the two flags must hold before w[2] is read.
    const bool moves = w.size() == 5 && (w[1] == "down" || w[1] == "move");
    const bool lifts = w.size() == 3 && (w[1] == "up" || w[1] == "cancel");
    if ((!moves && !lifts) || !Int32(w[2], id) || id < 0) return kUsage;
    if (moves && !(Number(w[3], x) && Number(w[4], y))) return kUsage;
    if (w[1] == "down") in.TouchBegin(id, x, y);
    else if (w[1] == "move") in.TouchMove(id, x, y);
    else if (w[1] == "up") in.TouchEnd(id);
    else in.TouchCancel(id);
  } else {
    // Reached by elimination, for resize; another command sent here by Apply would need its own
    // branch above.
    std::int32_t width = 0, height = 0;
    if (w.size() != 3 || !Int32(w[1], width) || !Int32(w[2], height) || width <= 0 || height <= 0 ||
        width > kMaxCoordinate || height > kMaxCoordinate)
      return "resize needs a width and a height in pixels";
    in.Resize(width, height);
  }
  return {};
}

}  // namespace app
