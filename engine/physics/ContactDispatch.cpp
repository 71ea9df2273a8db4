// PhysicsWorld: contact dispatch. The pairs that began to touch in a step go
// out as enter callbacks, to both colliders' objects and their bodies'
// objects, each side checked to be still live before every callback.

#include "engine/physics/PhysicsWorld.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
bool Live(const Collider* c) { return c && c->IsActiveAndEnabled(); }
}  // namespace

void PhysicsWorld::DispatchContacts(const std::vector<ContactPair>& pairs) {
  for (const auto& [a, b] : pairs) {
    // Re-parenting done by earlier callbacks changes which body a collider belongs to.
    collisions->ProcessMoves();
    if (!Live(a) || !Live(b)) continue;
    const bool trigger = a->isTrigger || b->isTrigger;
    if (!SendEnter(a->GetGameObject(), *a, *b, trigger)) continue;
    Rigidbody* bodyA = collisions->BodyOf(*a);
    if (bodyA && &bodyA->GetGameObject() != &a->GetGameObject() &&
        !SendEnter(bodyA->GetGameObject(), *a, *b, trigger))
      continue;
    if (!SendEnter(b->GetGameObject(), *b, *a, trigger)) continue;
    Rigidbody* bodyB = collisions->BodyOf(*b);
    if (bodyB && &bodyB->GetGameObject() != &b->GetGameObject())
      SendEnter(bodyB->GetGameObject(), *b, *a, trigger);
  }
}

bool PhysicsWorld::SendEnter(GameObject& receiver, Collider& self, Collider& other, bool trigger) {
  // Both sides are live here: the dispatch checked them, and every callback
  // since was checked after.
  bool& unheard = trigger ? receiver.triggersUnheard : receiver.collisionsUnheard;
  if (unheard) return true;
  const auto& components = receiver.Components();
  // Components added by a callback wait for the next contact.
  const size_t n = components.size();
  bool heard = false;
  for (size_t i = 0; i < n && i < components.size(); ++i) {
    Component* c = components[i].get();
    if (c->IsDestroyed() || !(trigger ? c->HearsTriggers() : c->HearsCollisions())) continue;
    heard = true;
    if (trigger) {
      c->OnTriggerEnter(other);
    } else {
      c->OnCollisionEnter(other);
    }
    // A callback may have switched either side off: the rest then hear nothing.
    if (!Live(&self) || !Live(&other)) return false;
  }
  if (!heard) unheard = true;
  return true;
}

}  // namespace engine
