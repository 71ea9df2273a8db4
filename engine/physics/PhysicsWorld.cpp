/*
 * Runs one engine's physics step: it moves the dynamic bodies, has the collision scene find new
 * contacts, and sends the enter callbacks. Bodies, 3D colliders and moved transforms feed the
 * collision scene, while 2D colliders stay in a list here and are compared pair by pair. A
 * component's `world` pointer marks it as registered, so adding it twice or removing it twice does
 * nothing. Callbacks run inside the step and may change these lists, so pairs are gathered before
 * the first callback goes out.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes() {
  RegisterType<BoxCollider>();
  RegisterType<SphereCollider>();
  RegisterType<CapsuleCollider>();
  RegisterType<MeshCollider>();
  RegisterType<Rigidbody>();
  RegisterType<BoxCollider2D>();
  RegisterType<CircleCollider2D>();
}

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine(engine), collisions(std::make_unique<CollisionScene>()) {
  engine.Provide<PhysicsWorld>(*this);
  engine.Provide<TransformObserver>(*this);
  engine.SetSystem(SystemSlot::Physics, *this);
  AdoptExisting();
}

// Components can outlive the world, so their back pointers are cleared; AddBody and AddCollider2D
// would refuse one whose pointer was still set.
PhysicsWorld::~PhysicsWorld() {
  collisions->DetachAll();
  for (Rigidbody* b : bodies) b->world = nullptr;
  for (Collider2D* c : colliders2D) c->world = nullptr;
  engine.Withdraw<PhysicsWorld>(*this);
  engine.Withdraw<TransformObserver>(*this);
  engine.RemoveSystem(SystemSlot::Physics, *this);
}

// Components that went live before the world existed join it now.
void PhysicsWorld::AdoptExisting() {
  // Collected first, then registered in two passes, so every body is in before the first collider
  // joins.
  std::vector<Component*> live;
  for (Scene* scene : {&engine.scenes.Active(), &engine.scenes.Persistent()})
    for (auto& go : scene->Objects())
      if (go->ActiveInHierarchy())
        for (auto& c : go->Components())
          if (c->IsActiveAndEnabled()) live.push_back(c.get());
  for (Component* c : live)
    if (auto* b = dynamic_cast<Rigidbody*>(c)) AddBody(*b);
  for (Component* c : live) {
    if (auto* col = dynamic_cast<Collider*>(c)) collisions->AddCollider(*col);
    if (auto* col = dynamic_cast<Collider2D*>(c)) AddCollider2D(*col);
  }
}

// --- Registration ---------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& body) {
  if (body.world) return;
  body.world = this;
  body.worldIndex = bodies.size();
  bodies.push_back(&body);
  collisions->AddBody(body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
  if (body.world != this) return;
  // The last body fills the gap, so removal takes constant time but changes the order: taking A
  // out of {A, B, C} leaves {C, B}, with C's worldIndex now 0.
  Rigidbody* last = bodies.back();
  bodies[body.worldIndex] = last;
  last->worldIndex = body.worldIndex;
  bodies.pop_back();
  body.world = nullptr;
  collisions->RemoveBody(body);
}

void PhysicsWorld::AddCollider2D(Collider2D& c) {
  if (c.world) return;
  c.world = this;
  // Ids only count up, so a lower id means an earlier registration; StepTriggers2D sorts by that.
  c.id = nextId2D++;
  colliders2D.push_back(&c);
}

void PhysicsWorld::RemoveCollider2D(Collider2D& c) {
  if (c.world != this) return;
  c.world = nullptr;
  // Both erasures keep the order of what remains, so overlaps2D stays sorted for the binary search
  // in StepTriggers2D.
  colliders2D.erase(std::remove(colliders2D.begin(), colliders2D.end(), &c), colliders2D.end());
  // Its pairs end; a later registration gets a fresh id and so fresh enters.
  overlaps2D.erase(std::remove_if(overlaps2D.begin(), overlaps2D.end(),
                                  [&](auto& p) { return p.first == c.id || p.second == c.id; }),
                   overlaps2D.end());
}

// --- The step -------------------------------------------------------------------

void PhysicsWorld::OnMoved(GameObject& go, bool direct) { collisions->QueueMove(go, direct); }
void PhysicsWorld::OnDeleted(GameObject& go) { collisions->ForgetMoves(go); }

void PhysicsWorld::Advance(const Clock&) {
  // Frames without a fixed step (paused, or between steps) take in their
  // moves here, so the queue holds at most a frame or two of them.
  if (!steppedSinceAdvance) collisions->ProcessMoves();
  steppedSinceAdvance = false;
}

void PhysicsWorld::FixedStep(float dt) {
  steppedSinceAdvance = true;
  // Falling comes before Sync, so Detect sees bodies where this step put them.
  Integrate(dt);
  collisions->Sync();
  // New pairs are collected first: callbacks may change the scene, and those
  // changes are seen from the next step on.
  entered.clear();
  collisions->Detect(entered);
  dispatching.swap(entered);
  DispatchContacts(dispatching);
  dispatching.clear();
  StepTriggers2D();
}

void PhysicsWorld::Integrate(float dt) {
  for (Rigidbody* b : bodies) {
    if (b->isKinematic) continue;
    // Velocity changes before position, so a body at rest moves in its first step: with dt 0.02 it
    // reaches -0.1962 and drops 0.003924.
    if (b->useGravity) b->velocity.y += Rigidbody::kGravity * dt;
    // Done after gravity, so neither a fall nor a vertical velocity set from outside builds up.
    if (b->freezePositionY) b->velocity.y = 0;
    if (b->velocity == Vec3{}) continue;
    Transform& t = b->GetTransform();
    t.SetPosition(t.Position() + b->velocity * dt);
  }
}

// 2D trigger areas are few (a canvas's handful), so every pair is tested.
void PhysicsWorld::StepTriggers2D() {
  struct Entry {
    Collider2D* collider;
    Collider2D::Area area;
  };
  std::vector<Entry> live;
  live.reserve(colliders2D.size());
  // Each area is worked out once here, not again for every pair.
  for (Collider2D* c : colliders2D) live.push_back({c, c->WorldArea()});
  std::vector<std::pair<uint32_t, uint32_t>> now;
  std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> began;
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t j = i + 1; j < live.size(); ++j) {
      if (!Collider2D::Overlap(live[i].area, live[j].area)) continue;
      Collider2D* a = live[i].collider;
      Collider2D* b = live[j].collider;
      // The lower id goes first, so a pair has the same key in every step: (3, 7), never (7, 3).
      if (a->id > b->id) std::swap(a, b);
      now.emplace_back(a->id, b->id);
      // overlaps2D still holds the previous step's pairs here, so a pair that goes on overlapping
      // is not reported again.
      if (!std::binary_search(overlaps2D.begin(), overlaps2D.end(), now.back()))
        began.emplace_back(a, b);
    }
  std::sort(now.begin(), now.end());
  // Stored before any callback runs: a collider unregistered by a callback then has its pairs
  // erased from the current list, and no later swap brings them back.
  overlaps2D.swap(now);
  // Older pairs first: the same order as the 3D contacts.
  std::sort(began.begin(), began.end(), [](auto& x, auto& y) {
    return std::pair(x.first->id, x.second->id) < std::pair(y.first->id, y.second->id);
  });
  auto live2D = [](Collider2D* c) { return c && c->IsActiveAndEnabled() && c->world; };
  for (auto& [ra, rb] : began) {
    Collider2D* a = ra.Get();
    Collider2D* b = rb.Get();
    // Side 0 tells a's object about b, side 1 tells b's object about a.
    for (int side = 0; side < 2; ++side) {
      Collider2D* self = side == 0 ? a : b;
      Collider2D* other = side == 0 ? b : a;
      if (!live2D(self) || !live2D(other)) break;
      const auto& components = self->GetGameObject().Components();
      // The count is fixed up front, so components added by a callback miss this enter; the second
      // bound covers a list that shrank.
      const size_t n = components.size();
      for (size_t i = 0; i < n && i < components.size(); ++i) {
        // Checks both sides again after every callback; this break leaves one side, and the check
        // above then ends the pair.
        if (!live2D(a) || !live2D(b)) break;
        Component* c = components[i].get();
        if (!c->IsDestroyed()) c->OnTriggerEnter2D(*other);
      }
    }
  }
}

// --- Queries --------------------------------------------------------------------

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask) {
  return collisions->OverlapSphere(center, radius, layerMask);
}

bool PhysicsWorld::SetLayers(const LayerMatrix& layers) { return collisions->SetLayers(layers); }

const LayerMatrix& PhysicsWorld::Layers() const { return collisions->Layers(); }

// Kinematic bodies count too; 2D colliders and their overlaps appear in none of these figures.
PhysicsWorld::Stats PhysicsWorld::GetStats() const {
  Stats s;
  s.colliders = collisions->ColliderCount();
  s.bodies = bodies.size();
  s.touchingPairs = collisions->TouchCount();
  s.groupsSynced = collisions->LastSyncCount();
  s.candidatePairs = collisions->LastCandidates();
  return s;
}

}  // namespace engine
