#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

CollisionScene* Collider::JoinedScene() const {
  // Only the engine's physics world registers colliders, and it lets go of
  // them all before it leaves.
  if (waitLayer < 0 && !proxy) return nullptr;
  PhysicsWorld* world = GetEngine().Find<PhysicsWorld>();
  return world ? &world->Collisions() : nullptr;
}

Rigidbody* Collider::AttachedRigidbody() const {
  // Registered colliders know their body (once the moves so far are taken in,
  // so a re-parent is seen at once); otherwise look for the one that would own it.
  if (CollisionScene* scene = JoinedScene()) {
    scene->ProcessMoves();
    return scene->BodyOf(*this);
  }
  for (Transform* t = &GetTransform(); t; t = t->Parent())
    if (auto* body = t->GetGameObject().GetComponent<Rigidbody>();
        body && body->IsActiveAndEnabled())
      return body;
  return nullptr;
}

void Collider::ShapeChanged() {
  if (CollisionScene* scene = JoinedScene()) scene->RefreshCollider(*this);
}

void Collider::SetLayer(int newLayer) {
  if (newLayer == layer) return;
  layer = newLayer;
  // As an enable switch would: the collider leaves with its touches and joins again.
  if (CollisionScene* registered = JoinedScene()) {
    registered->RemoveCollider(*this);
    registered->AddCollider(*this);
  }
}

void Collider::OnEnable() {
  if (PhysicsWorld* world = GetEngine().Find<PhysicsWorld>())
    world->Collisions().AddCollider(*this);
}

void Collider::OnDisable() {
  if (CollisionScene* scene = JoinedScene()) scene->RemoveCollider(*this);
}

Collider::~Collider() {
  if (CollisionScene* scene = JoinedScene()) scene->RemoveCollider(*this);
}

}  // namespace engine
