#pragma once
// The collision side of the physics world, over Bullet's collision world (DBVT
// broadphase; detection only). Every rigid body is one broadphase object whose
// colliders sit in a tree in body space, so moving the body is one transform
// update however many colliders it carries; a collider without a body is an
// object of its own. Moves arrive as transform notifications: a body root's
// move changes only its transform; a direct move of anything else re-reads the
// poses (and the owning body) of the colliders below it, and a part of a body
// that keeps moving as a whole (a wobbling cone with its decorations) is from
// then on carried by its bounds and re-read only where it meets something.
// Only what moved is re-tested, and a touching collider pair is reported
// once, when it begins.
//
// Bullet stays inside the scene's files (CollisionScene.cpp and collision/,
// whose CollisionParts.h says which part lives where); this header only
// forward-declares two of its types.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

class btTransform;
struct btDbvtAabbMm;

namespace engine {

class Collider;
class ColliderProxy;
class LayerMatrix;
class GameObject;
class Rigidbody;
struct CollisionGroup;
struct LazySubtree;
struct ObjectInfo;
namespace collision {
struct Move;
}

class CollisionScene {
 public:
  /// Shapes this close count as touching (a pair resting side by side touches).
  static constexpr float kTouchSlop = 1e-4f;

  CollisionScene();
  ~CollisionScene();
  CollisionScene(const CollisionScene&) = delete;

  /// Adds an active, enabled collider; it joins the nearest registered body above it.
  void AddCollider(Collider& collider);
  /// Takes a collider out; its touching pairs end.
  void RemoveCollider(Collider& collider);
  /// Rebuilds a collider's shape from its fields at the next sync.
  void RefreshCollider(Collider& collider);
  /// Adds a body; the colliders on its object and below (down to other bodies) join it.
  void AddBody(Rigidbody& body);
  /// Takes a body out; its colliders join the next body up, or stand alone.
  void RemoveBody(Rigidbody& body);

  /// Which layers pair. Set it before colliders join: false (and nothing
  /// changes) while the scene holds any.
  bool SetLayers(const LayerMatrix& layers);
  const LayerMatrix& Layers() const;

  /// Notes a transform move (from the engine's TransformObserver).
  void QueueMove(GameObject& go, bool direct);
  /// Drops the noted moves of `go`, which is being deleted.
  void ForgetMoves(GameObject& go);
  /// Turns the noted moves into pending pose updates (no broadphase work).
  void ProcessMoves();
  /// Applies pending pose updates to Bullet's world.
  void Sync();

  /// Collider pairs that began to touch since the last call (lower id first, in
  /// the order the colliders were added). Call after Sync. The pointers hold
  /// until the frame ends: colliders are deleted only then.
  void Detect(std::vector<std::pair<Collider*, Collider*>>& entered);
  /// Colliders whose shapes overlap the sphere, in the order they were added;
  /// only those whose layer bit is in `layerMask` (all of them by default).
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = ~0u);

  /// The body a registered collider belongs to, or null.
  Rigidbody* BodyOf(const Collider& collider) const;
  /// Forgets every collider and body without touching them again (the world is going away).
  void DetachAll();

  /// The collider pairs touching as of the last Detect, lower id first, sorted.
  std::vector<std::pair<Collider*, Collider*>> TouchingPairs() const;
  /// The same worked out from scratch, every pair against every other, from
  /// the transforms as they are now, counting shapes within `slop` of each
  /// other as touching (for tests: it is slow on purpose).
  std::vector<std::pair<Collider*, Collider*>> FreshTouchingPairs(float slop = kTouchSlop);

  size_t ColliderCount() const;
  size_t TouchCount() const;
  /// Groups (bodies, lone colliders) synced by the last Sync.
  size_t LastSyncCount() const;
  /// Collider pairs whose bounds met in the last Detect (each tested, or known from its bounds).
  size_t LastCandidates() const;

 private:
  struct State;

  // Registration (collision/Registration.cpp).
  void Register(Collider& collider, uint32_t id, uint8_t layer);
  /// Registers the colliders waiting in `layers` (one bit each), oldest first.
  void Admit(uint32_t layers);
  void StopWaiting(Collider& collider);
  CollisionGroup* OwnerAbove(GameObject& go, bool includeSelf);
  void Place(ColliderProxy& proxy, CollisionGroup* owner);
  void Detach(ColliderProxy& proxy);
  void Unregister(ColliderProxy& proxy);
  void Prune(GameObject& go);

  // Moves (collision/Moves.cpp).
  void ProcessDirect(const collision::Move& move);
  void Walk(GameObject& root, CollisionGroup* owner);

  // Carried subtrees (collision/CarriedSubtrees.cpp).
  /// `info`: go's entry if the caller has it (else it is looked up).
  LazySubtree* FindLazy(CollisionGroup& body, GameObject& go, ObjectInfo* info = nullptr);
  void Uncache(LazySubtree& lazy);
  /// The subtree holding `go` (from `go` itself with includeSelf), or null.
  LazySubtree* LazyAbove(CollisionGroup& body, GameObject& go, bool includeSelf);
  bool JoinSubtree(CollisionGroup& body, LazySubtree& lazy, ColliderProxy& proxy);
  bool RejoinBelow(CollisionGroup& body, LazySubtree& lazy, GameObject& go);
  void Unstale(CollisionGroup& body, LazySubtree& lazy);
  void Forget(CollisionGroup& body, GameObject& go);
  void ForgetAll(CollisionGroup& body);
  void DropSubtrees(CollisionGroup& body);
  void LeaveSubtree(ColliderProxy& proxy);
  void SettleAbove(CollisionGroup& body, GameObject& go, bool includeSelf);
  void Refresh(CollisionGroup& body, LazySubtree& lazy);
  void RefreshStale(CollisionGroup& body);
  void CarryStale(CollisionGroup& body);
  void SubtreesNear(CollisionGroup& body, const btDbvtAabbMm& volume,
                    std::vector<LazySubtree*>& hits, CollisionGroup* lone = nullptr);

  // The broadphase's groups and their members (collision/Broadphase.cpp; the
  // groups themselves are the group table's, collision/GroupTable.h).
  void DeleteGroup(CollisionGroup& group);
  void AddMember(CollisionGroup& body, ColliderProxy& proxy);
  void RemoveMember(CollisionGroup& body, ColliderProxy& proxy);
  void MakeLone(ColliderProxy& proxy);
  void QueueSync(CollisionGroup& group);
  void QueueMember(ColliderProxy& proxy);
  void PlaceUnplaced(CollisionGroup& body);
  void SyncGroup(CollisionGroup& group);
  void UpdateMember(CollisionGroup& body, ColliderProxy& proxy, const btTransform& bodyPose);
  void UpdateLone(CollisionGroup& group);

  // Shapes (collision/Shapes.cpp).
  /// Brings a collider's shape up to its fields and scale; `needObject`: a
  /// box gets a shape object too (it stands alone in the broadphase).
  bool EnsureShape(ColliderProxy& proxy, Vec3 scale, bool needObject);

  // Detection (collision/Detection.cpp).
  struct LoneLookup;
  void LookUp(CollisionGroup& body, CollisionGroup& lone, LoneLookup& out);
  void LookAhead(CollisionGroup& a, CollisionGroup& b, LoneLookup& out);
  /// `ahead`: a lookup made for this pair before, if any.
  void TestGroups(CollisionGroup& a, CollisionGroup& b, const LoneLookup* ahead = nullptr);
  void TestSubtrees(CollisionGroup& a, CollisionGroup& b, const LoneLookup& lookup);

  // Touch records (collision/TouchRecords.cpp).
  void Confirm(ColliderProxy& p, ColliderProxy& q, CollisionGroup& gp, CollisionGroup& gq);
  void Confirm(ColliderProxy& p, uint32_t pid, ColliderProxy& q, CollisionGroup& gp,
               CollisionGroup& gq);
  void ExpireTouches(CollisionGroup& group);
  void EraseTouches(CollisionGroup& group);
  void NoteStale(uint32_t groupId);
  void DropStale(CollisionGroup& group);

  std::unique_ptr<State> s;
};

}  // namespace engine
