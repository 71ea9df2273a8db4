/*
 * Passes a component's requests on to the engine, reached through its object: enable changes to
 * the lifecycle, routines and delayed calls to the scheduler. GameObject::Attach must have set
 * gameObject first, so constructors can't use these.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Transform& Component::GetTransform() const { return gameObject->GetTransform(); }
Engine& Component::GetEngine() const { return gameObject->GetEngine(); }

void Component::SetEnabled(bool on) {
  // Setting the same value again must not reach the lifecycle as a change.
  if (enabled == on) return;
  enabled = on;
  GetEngine().lifecycle.ComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled && !destroyed && gameObject->ActiveInHierarchy();
}

void Component::StartRoutine(Routine routine) {
  // Only an inactive object refuses: a disabled component on an active one still starts its
  // routine.
  if (!IsActiveAndEnabled() && !gameObject->ActiveInHierarchy()) {
    Log::Error(TypeName(), ": routine started on an inactive object");
    return;
  }
  GetEngine().scheduler.Start(*this, std::move(routine));
}

void Component::StopAllRoutines() { GetEngine().scheduler.StopRoutinesOf(*this); }

void Component::ScheduleCall(const std::string& name, std::function<void(Component&)> call, float delay) {
  GetEngine().scheduler.Invoke(*this, name, std::move(call), delay);
}

void Component::CancelCalls(const std::string& name) { GetEngine().scheduler.CancelInvoke(*this, name); }

bool Component::HasCalls(const std::string& name) const {
  return GetEngine().scheduler.IsInvoking(*this, name);
}

}  // namespace engine
