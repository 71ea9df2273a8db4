#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Frame times summed in float fall a hair short of the duration; a tween that
// close to its end is finished, so it ends in the frame its duration runs out.
constexpr float kEndSlack = 1e-4f;
}  // namespace

TweenSystem::TweenSystem(Engine& engine) : engine(engine) {
  engine.AddSystem(*this);
  engine.Provide<TweenSystem>(this);
}

TweenSystem::~TweenSystem() {
  engine.RemoveSystem(*this);
  if (engine.Find<TweenSystem>() == this) engine.Provide<TweenSystem>(nullptr);
}

Vec3 TweenSystem::Tween::ValueAt(float time) const {
  if (time >= duration - kEndSlack) return EndValue();
  const float u = std::clamp(time / duration, 0.f, 1.f);
  if (kind == Kind::ScaleTo) {
    const float eased = 1.f - (1.f - u) * (1.f - u);  // ease out: quick start, gentle landing
    return from + (to - from) * eased;
  }
  // Damped sine: `vibrato` half-swings, the amplitude falling linearly to 0;
  // swings against the punch are scaled by the elasticity.
  float wave = std::sin(u * static_cast<float>(vibrato) * kPi);
  if (wave < 0) wave *= elasticity;
  return from + to * (wave * (1.f - u));
}

void TweenSystem::Start(Transform& transform, Tween tween) {
  tween.target = &transform.GetGameObject();
  tween.written = transform.LocalScale();
  tweens.push_back(tween);
}

void TweenSystem::ScaleTo(Transform& transform, Vec3 target, float duration) {
  if (duration <= 0) {
    Kill(transform, true);
    transform.SetLocalScale(target);
    return;
  }
  Kill(transform, true);  // so `from` is the scale after any punch is put back
  Tween t;
  t.kind = Tween::Kind::ScaleTo;
  t.duration = duration;
  t.from = transform.LocalScale();
  t.to = target;
  Start(transform, t);
}

void TweenSystem::PunchScale(Transform& transform, Vec3 punch, float duration, int vibrato,
                             float elasticity) {
  Kill(transform, true);
  if (duration <= 0) return;
  Tween t;
  t.kind = Tween::Kind::Punch;
  t.duration = duration;
  t.from = transform.LocalScale();
  t.to = punch;
  t.vibrato = std::max(vibrato, 1);
  t.elasticity = std::clamp(elasticity, 0.f, 1.f);
  Start(transform, t);
}

void TweenSystem::Kill(Transform& transform, bool complete) {
  GameObject* go = &transform.GetGameObject();
  for (auto it = tweens.begin(); it != tweens.end();) {
    if (it->target.Get() != go) {
      ++it;
      continue;
    }
    // Completing only if nobody else has set the scale since the tween's last write.
    if (complete && transform.LocalScale() == it->written) transform.SetLocalScale(it->EndValue());
    it = tweens.erase(it);
  }
}

bool TweenSystem::IsTweening(const Transform& transform) const {
  const GameObject* go = &transform.GetGameObject();
  return std::any_of(tweens.begin(), tweens.end(),
                     [go](const Tween& t) { return t.target.Get() == go; });
}

void TweenSystem::Advance(const Clock& clock) {
  const float dt = std::max(clock.deltaTime, 0.f);
  for (auto it = tweens.begin(); it != tweens.end();) {
    GameObject* go = it->target.Get();
    Transform* t = go && !go->IsDestroyed() ? &go->GetTransform() : nullptr;
    // Gone, or someone else set the scale: the tween yields.
    if (!t || t->LocalScale() != it->written) {
      it = tweens.erase(it);
      continue;
    }
    it->elapsed += dt;
    const Vec3 value = it->ValueAt(it->elapsed);
    if (value != it->written) t->SetLocalScale(value);
    it->written = value;
    if (it->elapsed >= it->duration - kEndSlack)
      it = tweens.erase(it);
    else
      ++it;
  }
}

}  // namespace engine
