#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Rigidbody* Collider::AttachedRigidbody() const {
  // Registered colliders know their body (once the moves so far are taken in,
  // so a re-parent is seen at once); otherwise look for the one that would own it.
  if (scene) {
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
  if (scene) scene->RefreshCollider(*this);
}

void Collider::SetLayer(int newLayer) {
  if (newLayer == layer) return;
  layer = newLayer;
  // As an enable switch would: the collider leaves with its touches and joins again.
  if (CollisionScene* registered = scene) {
    registered->RemoveCollider(*this);
    registered->AddCollider(*this);
  }
}

void Collider::OnEnable() {
  if (PhysicsWorld* world = GetEngine().Find<PhysicsWorld>())
    world->Collisions().AddCollider(*this);
}

void Collider::OnDisable() {
  if (scene) scene->RemoveCollider(*this);
}

Collider::~Collider() {
  if (scene) scene->RemoveCollider(*this);
}

}  // namespace engine
