/*
 * Joins the body to the engine's PhysicsWorld on enable, if there is one, and leaves it on disable
 * or destruction.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = GetEngine().Find<PhysicsWorld>()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (world) world->RemoveBody(*this);
}

Rigidbody::~Rigidbody() {
  if (world) world->RemoveBody(*this);
}

}  // namespace engine
