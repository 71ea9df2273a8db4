#include "engine/render/components/ParticleBurst.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/components/EffectsSystem.h"

namespace engine {

void ParticleBurst::OnEnable() {
  // The burst leaves from wherever the object stands at its first animation
  // step, so an effect placed right after it is made starts in the right place.
  if (auto* fx = GetEngine().Find<EffectsSystem>(); fx && (!emitted || !particles.empty()))
    fx->Add(*this);
}

void ParticleBurst::OnDisable() {
  if (auto* fx = GetEngine().Find<EffectsSystem>()) fx->Remove(*this);
}

void ParticleBurst::Emit() {
  emitted = true;
  Random& rng = GetEngine().random;
  Vec3 origin = GetTransform().Position();
  particles.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    float yaw = rng.Range(0.f, 2 * kPi);
    float tilt = rng.Range(0.f, spread * kDegToRad);
    float s = speed * rng.Range(0.6f, 1.f);
    Vec3 dir{std::sin(tilt) * std::cos(yaw), std::cos(tilt), std::sin(tilt) * std::sin(yaw)};
    Color c = palette.empty() ? Color{} : palette[static_cast<size_t>(rng.Range(0, static_cast<int>(palette.size())))];
    particles.push_back({origin, dir * s, c, 0.f});
  }
}

void ParticleBurst::Step(float dt) {
  if (!emitted) Emit();
  for (size_t i = 0; i < particles.size();) {
    Particle& p = particles[i];
    p.age += dt;
    if (p.age >= lifetime) {
      p = particles.back();
      particles.pop_back();
      continue;
    }
    p.velocity.y -= gravity * dt;
    p.velocity = p.velocity * (1.f - 0.8f * dt);  // air drag, so confetti flutters down
    p.position += p.velocity * dt;
    ++i;
  }
}

}  // namespace engine
