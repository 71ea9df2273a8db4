#pragma once
// The physics of one engine. Each fixed step, after every FixedUpdate:
//   1. dynamic bodies fall (gravity into velocity, velocity into position);
//   2. colliders that moved are synced into the collision scene;
//   3. collider pairs that began to touch since the last step are collected,
//      then their enter callbacks are sent: OnTriggerEnter(other) when either
//      side is a trigger, OnCollisionEnter(other) otherwise, to all components
//      of each collider's object and, when the collider belongs to a body on
//      another object, to all components of the body's object too;
//   4. the same for 2D trigger areas on canvases (OnTriggerEnter2D).
// A callback may destroy, deactivate or re-parent objects and add colliders:
// before each callback both colliders are checked to be still active and
// enabled, and changes to the scene take effect from the next step.
//
// Layers: each collider has one; a pair whose layers the LayerMatrix does not
// pair is never tested, kept or reported (Bullet's broadphase filters it).
//
// Cost: the world hears of moved transforms through the TransformObserver, so
// objects that do not move cost nothing per step, and moving a body costs the
// same however many colliders it carries (they form one compound in body
// space); a part of a body that keeps moving on its own (a wobbling cone with
// its decorations) is re-read only where it meets something. Work per step
// grows with what moved and with the pairs it touches.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TransformObserver.h"

namespace engine {

class Collider;
class Collider2D;
class CollisionScene;
class Engine;
class GameObject;
class LayerMatrix;
class Rigidbody;

class PhysicsWorld final : public FrameSystem, public TransformObserver {
 public:
  /// Joins `engine` as its PhysicsWorld and TransformObserver and as the
  /// frame's physics system. Colliders and bodies already active join at once.
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;

  /// One fixed step: falling bodies, sync, contacts and their callbacks, 2D triggers.
  void FixedStep(float dt) override;
  /// Notes a moved transform; the work waits for the next step or query.
  void OnMoved(GameObject& go, bool direct) override;
  void OnDeleted(GameObject& go) override;
  /// Takes in the moves of frames without a step, so their queue stays short while paused.
  void Advance(const Clock& clock) override;

  /// Active colliders (triggers included) whose shapes overlap the sphere, in
  /// the order they were enabled; of every layer unless `layerMask` (one bit
  /// per layer) says otherwise.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = ~0u);

  /// Which collider layers pair (see LayerMatrix). Set it before colliders
  /// join: while any are registered it is refused (false). Every layer pairs
  /// with every other until it is set.
  bool SetLayers(const LayerMatrix& layers);
  const LayerMatrix& Layers() const;

  /// What the world holds and what the last step did, for tests and benchmarks.
  struct Stats {
    size_t colliders = 0;
    size_t bodies = 0;
    size_t touchingPairs = 0;   // collider pairs touching after the last step
    size_t groupsSynced = 0;    // bodies and lone colliders whose poses were synced
    size_t candidatePairs = 0;  // collider pairs whose bounds met in the last step
  };
  Stats GetStats() const;

  // Engine-internal: components register while they are active and enabled.
  CollisionScene& Collisions() { return *collisions; }
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void AddCollider2D(Collider2D& collider);
  void RemoveCollider2D(Collider2D& collider);

 private:
  // Raw pointers: colliders are deleted only at the end of a frame, and one
  // switched off by an earlier callback is skipped (see Live).
  using ContactPair = std::pair<Collider*, Collider*>;
  void Integrate(float dt);
  void DispatchContacts(const std::vector<ContactPair>& pairs);
  /// Sends one enter to every component of `receiver`; false once either side is gone.
  bool SendEnter(GameObject& receiver, Collider& self, Collider& other, bool trigger);
  void StepTriggers2D();
  void AdoptExisting();

  Engine& engine;
  std::unique_ptr<CollisionScene> collisions;
  std::vector<Rigidbody*> bodies;
  std::vector<ContactPair> entered, dispatching;  // two lists, so both keep their room
  std::vector<Collider2D*> colliders2D;
  std::vector<std::pair<uint32_t, uint32_t>> overlaps2D;  // sorted ids of overlapping 2D pairs
  uint32_t nextId2D = 1;
  bool steppedSinceAdvance = false;
};

/// Registers the physics component types (colliders, Rigidbody, 2D colliders).
void RegisterPhysicsTypes();

}  // namespace engine
