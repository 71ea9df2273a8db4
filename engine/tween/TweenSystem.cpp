#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Frame times summed in float fall a hair short of the duration; a tween that
// close to its end is finished, so it ends in the frame its duration runs out.
constexpr float kEndSlack = 1e-4f;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
}  // namespace

TweenSystem::TweenSystem(Engine& engine) : engine(engine) {
  engine.SetSystem(SystemSlot::Tweens, *this);
  engine.Provide<TweenSystem>(*this);
}

TweenSystem::~TweenSystem() {
  engine.RemoveSystem(SystemSlot::Tweens, *this);
  engine.Withdraw<TweenSystem>(*this);
}

// Asked for every running tween every frame: kept inline, the work of a
// swing not kept yet out of line.
inline Vec3 TweenSystem::Tween::ValueAt(float time, Swings& swings) const {
  if (time >= duration - kEndSlack) return EndValue();
  if (kind == Kind::ScaleTo) {
    const float u = std::clamp(time / duration, 0.f, 1.f);
    const float eased = 1.f - (1.f - u) * (1.f - u);  // ease out: quick start, gentle landing
    return from + (to - from) * eased;
  }
  return from + to * swings.At(time, duration, vibrato, elasticity);
}

inline float TweenSystem::Swings::At(float time, float duration, int vibrato, float elasticity) {
  const uint32_t t = Bits(time), d = Bits(duration), e = Bits(elasticity);
  Entry& entry = entries[((t ^ (d * 0x9E3779B1u)) * 0x85EBCA6Bu) >> 24];
  if (entry.time == t && entry.duration == d && entry.vibrato == vibrato && entry.elasticity == e)
    return entry.swing;
  return Work(entry, time, duration, vibrato, elasticity);
}

[[gnu::noinline]] float TweenSystem::Swings::Work(Entry& entry, float time, float duration, int vibrato,
                                                  float elasticity) {
  // Damped sine: `vibrato` half-swings, the amplitude falling linearly to 0;
  // swings against the punch are scaled by the elasticity.
  const float u = std::clamp(time / duration, 0.f, 1.f);
  float wave = std::sin(u * static_cast<float>(vibrato) * kPi);
  if (wave < 0) wave *= elasticity;
  entry = {Bits(time), Bits(duration), Bits(elasticity), vibrato, wave * (1.f - u)};
  return entry.swing;
}

uint64_t TweenSystem::KeyOf(const GameObject& go) {
  const Handle h = go.GetHandle();
  return (static_cast<uint64_t>(h.slot) << 32) | h.generation;
}

void TweenSystem::Start(Transform& transform, Tween tween, const uint32_t* finished) {
  GameObject& go = transform.GetGameObject();
  tween.written = transform.LocalScale();
  // A tween restarted on its transform (a stack's cones are punched again on
  // every decoration) takes the place of the one it ends: it keeps its target
  // and its place in key order, so no hole is left to pack and nothing is
  // merged in.
  if (finished) {
    Tween& old = tweens[*finished];
    tween.target = old.target;
    tween.object = old.object;
    tween.key = old.key;
    old = tween;
    return;
  }
  tween.key = KeyOf(go);
  uint32_t* index = running.TryEmplace(tween.key).first;
  tween.target = &go;
  tween.object = &go;
  *index = static_cast<uint32_t>(tweens.size());
  tweens.push_back(tween);
}

void TweenSystem::ScaleTo(Transform& transform, Vec3 target, float duration) {
  if (duration <= 0) {
    Kill(transform, true);
    transform.SetLocalScale(target);
    return;
  }
  const uint32_t* finished = Finish(transform, true);  // so `from` is the scale after any punch is put back
  Tween t;
  t.kind = Tween::Kind::ScaleTo;
  t.duration = duration;
  t.from = transform.LocalScale();
  t.to = target;
  Start(transform, t, finished);
}

void TweenSystem::PunchScale(Transform& transform, Vec3 punch, float duration, int vibrato,
                             float elasticity) {
  if (duration <= 0) {
    Kill(transform, true);
    return;
  }
  const uint32_t* finished = Finish(transform, true);
  Tween t;
  t.kind = Tween::Kind::Punch;
  t.duration = duration;
  t.from = transform.LocalScale();
  t.to = punch;
  t.vibrato = std::max(vibrato, 1);
  t.elasticity = std::clamp(elasticity, 0.f, 1.f);
  Start(transform, t, finished);
}

const uint32_t* TweenSystem::Finish(Transform& transform, bool complete) {
  const uint32_t* index = running.Find(KeyOf(transform.GetGameObject()));
  if (!index) return nullptr;
  const Tween& t = tweens[*index];
  // Completing only if nobody else has set the scale since the tween's last write.
  if (complete && transform.LocalScale() == t.written) transform.SetLocalScale(t.EndValue());
  return index;
}

void TweenSystem::Kill(Transform& transform, bool complete) {
  const uint32_t* index = Finish(transform, complete);
  if (!index) return;
  Tween& t = tweens[*index];
  t.done = true;
  running.Erase(t.key);
}

bool TweenSystem::IsTweening(const Transform& transform) const {
  return running.Find(KeyOf(transform.GetGameObject())) != nullptr;
}

void TweenSystem::Advance(const Clock& clock) {
  const float dt = std::max(clock.deltaTime, 0.f);
  // Tweens run in the order of their targets' handles: the order the targets
  // were made in, and so mostly the order they lie in memory. Cones join a
  // stack, and start their first punch, in a scattered order, and visiting
  // the cones so (and physics after it, which takes their moves in the order
  // they were made) misses the cache on each one. Tweens started since are
  // merged in once they are an eighth of those in order, so the merge's copy
  // costs a constant per tween started (a restart keeps its place, see Start).
  const size_t started = tweens.size() - ordered;
  const bool merged = started > 0 && started * 8 >= ordered;
  if (merged) {
    auto byKey = [](const Tween& x, const Tween& y) { return x.key < y.key; };
    const auto tail = tweens.begin() + static_cast<std::ptrdiff_t>(ordered);
    std::sort(tail, tweens.end(), byKey);
    spare.clear();
    std::merge(tweens.begin(), tail, tail, tweens.end(), std::back_inserter(spare), byKey);
    tweens.swap(spare);
  }
  // The targets of tweens a little ahead are fetched while these run: a stack
  // of cones punched on every decoration keeps thousands running, and the
  // cones lie far apart in memory (a few stay in the cache anyway).
  constexpr size_t kAhead = 8, kMany = 256;
  const bool fetch = tweens.size() >= kMany;
  size_t live = 0;
  for (size_t i = 0; i < tweens.size(); ++i) {
    if (fetch && i + kAhead < tweens.size()) {
      // By address: resolving the handle ahead too would cost what the fetch saves.
      const char* ahead = reinterpret_cast<const char*>(tweens[i + kAhead].object);
      for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
    }
    Tween& tw = tweens[i];
    if (tw.done) continue;
    GameObject* go = tw.target.Get();
    Transform* t = go && !go->IsDestroyed() ? &go->GetTransform() : nullptr;
    // Gone, or someone else set the scale: the tween yields.
    if (!t || t->LocalScale() != tw.written) {
      tw.done = true;
    } else {
      tw.elapsed += dt;
      const Vec3 value = tw.ValueAt(tw.elapsed, swings);
      if (value != tw.written) t->SetLocalScale(value);
      tw.written = value;
      tw.done = tw.elapsed >= tw.duration - kEndSlack;
    }
    if (tw.done)
      running.Erase(tw.key);
    else
      ++live;
  }
  // Finished tweens leave holes until they are an eighth of the list: packing
  // renumbers every later tween in `running`, and with thousands running and
  // some finishing in nearly every frame, packing each frame would cost a
  // lookup for each running tween each frame. A merge renumbers them all anyway.
  const size_t holes = tweens.size() - live;
  if (merged || (holes > 0 && holes * 8 >= tweens.size())) Pack(merged ? tweens.size() : ordered, merged);
}

void TweenSystem::Pack(size_t inOrder, bool renumberAll) {
  size_t kept = 0, keptInOrder = 0;
  for (size_t i = 0; i < tweens.size(); ++i) {
    const Tween& tw = tweens[i];
    if (tw.done) continue;
    if (kept != i) tweens[kept] = tw;
    if (kept != i || renumberAll) *running.Find(tw.key) = static_cast<uint32_t>(kept);
    ++kept;
    if (i < inOrder) ++keptInOrder;  // packing keeps the order
  }
  tweens.resize(kept);
  ordered = keptInOrder;
}

}  // namespace engine
