/*
 * Holds pointers to trails and bursts and moves them on in Advance: trails sample at the clock's
 * time, bursts step by its delta. The lists own nothing, so an effect must be removed before it is
 * destroyed. The constructor makes the system known to the engine and the destructor undoes that
 * in reverse order.
 */
#include "engine/render/components/EffectsSystem.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/Outline.h"
#include "engine/render/components/ParticleBurst.h"
#include "engine/render/components/RenderSettings.h"
#include "engine/render/components/TextMesh.h"
#include "engine/render/components/TrailRenderer.h"

namespace engine {

EffectsSystem::EffectsSystem(Engine& engine) : engine(engine) {
  engine.Provide<EffectsSystem>(*this);
  engine.SetSystem(SystemSlot::Effects, *this);
}

EffectsSystem::~EffectsSystem() {
  engine.RemoveSystem(SystemSlot::Effects, *this);
  engine.Withdraw<EffectsSystem>(*this);
}

void EffectsSystem::Remove(TrailRenderer& t) { trails.erase(std::remove(trails.begin(), trails.end(), &t), trails.end()); }
// Does nothing when the burst is not listed, as after Advance has dropped it.
void EffectsSystem::Remove(ParticleBurst& p) { bursts.erase(std::remove(bursts.begin(), bursts.end(), &p), bursts.end()); }

void EffectsSystem::Advance(const Clock& clock) {
  for (TrailRenderer* t : trails) t->Sample(clock.time);
  // The index stays put after an erase: if entry 1 of three finishes, the third slides into place
  // 1 and is stepped next.
  for (size_t i = 0; i < bursts.size();) {
    ParticleBurst* p = bursts[i];
    p->Step(clock.deltaTime);
    // A finished burst leaves the list; its object stays.
    if (p->Finished()) bursts.erase(bursts.begin() + static_cast<long>(i));
    else ++i;
  }
}

void RegisterRenderComponentTypes() {
  RegisterType<MeshRenderer>();
  RegisterType<Camera>();
  RegisterType<RenderSettings>();
  RegisterType<TextMesh>();
  RegisterType<TrailRenderer>();
  RegisterType<ParticleBurst>();
  RegisterType<Outline>();
}

}  // namespace engine
