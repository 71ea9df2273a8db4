#pragma once
// Transform moves as they arrive, taken in at the next Sync: each object of a
// direct move once per batch, in the order the moves came; a move whose
// ancestor moved too is held back until the others are in. What a move does
// to poses is the scene's (Moves.cpp).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/collision/CollisionParts.h"
#include "engine/physics/collision/ObjectTable.h"

namespace engine {

struct CollisionGroup;
struct LazySubtree;

namespace collision {

// A direct move being taken in, with what was read of its object while it
// was in the cache, so that the object is visited once.
struct Move {
  GameObject* go;
  Transform* parent;        // go's parent
  ObjectInfo* info;         // go's entry, or null (entries never move while moves are taken in)
  LazySubtree* lazy;        // the subtree the entry named then, to fetch ahead
  CollisionGroup* owner = nullptr;
  bool covered = false;     // an ancestor below its body moved too
};

class MoveQueue {
 public:
  // Objects of moves this far ahead are fetched while a move is read, once
  // there are this many moves (a stack's cones lie far apart in memory; a few
  // moved objects stay in the cache anyway).
  static constexpr size_t kAhead = 8, kMany = 256;

  // A pending move holds its object by pointer, without a handle (a stack's
  // thousands of moved objects would each take a slot of the handle table);
  // the object names its latest pending move, so that deleting it clears them
  // all (Forget) before a step could read them.
  void Add(GameObject& go, bool direct) {
    uint32_t& latest = go.GetTransform().pendingMove;
    const uint32_t last = latest;
    const bool listed = last && last <= pending.size() && pending[last - 1].go == &go;
    pending.push_back({&go, listed ? last : 0, direct});
    latest = static_cast<uint32_t>(pending.size());
  }
  /// Drops the pending moves of `go`, which is being deleted.
  void Forget(GameObject& go);
  bool Empty() const { return pending.empty(); }
  void Clear() { pending.clear(); }

  /// Starts a batch and takes the noted moves in, in the order they came:
  /// moves of objects gone, destroyed or inactive are dropped; an object
  /// moved directly is taken once, its entry asked of `find(go)`; the other
  /// moves are handed to `indirect(go)` as they come. Returns the direct
  /// moves, which hold until the next batch.
  template <class Find, class Indirect>
  std::vector<Move>& Take(Find&& find, Indirect&& indirect);
  /// Whether the batch being taken in has had many moves (see kMany).
  bool Many() const { return many; }
  /// Whether `go` moved directly in the batch being taken in.
  bool MovedNow(const GameObject& go) const { return go.physicsMoved == batch; }

  /// Holds a move back until the others are taken in.
  void Defer(const Move& move) { covered.push_back(move); }
  const std::vector<Move>& Deferred() const { return covered; }

 private:
  static uint32_t NextBatch();

  // `go` is null once its object was deleted. An object's moves are chained
  // from the one it names (Transform::pendingMove, a place counted from 1; a
  // place from an earlier batch names another object there, or none).
  struct Pending {
    GameObject* go;
    uint32_t earlier;  // the place of the object's move before this one, or 0
    bool direct;
  };
  std::vector<Pending> pending;
  std::vector<Move> directs, covered;
  uint32_t batch = 0;
  bool many = false;
};

template <class Find, class Indirect>
std::vector<Move>& MoveQueue::Take(Find&& find, Indirect&& indirect) {
  // Kept in locals: for all the compiler knows, storing an object's number
  // could change the members, which it would then read again each move.
  const uint32_t now = batch = NextBatch();
  directs.clear();
  covered.clear();
  // Each move visits its object once, here: what the moves are judged by is
  // read now and kept with the move. The objects of moves a little ahead are
  // fetched meanwhile.
  const size_t count = pending.size();
  const bool fetch = many = count >= kMany;
  for (size_t i = 0; i < count; ++i) {
    // By address, entries of deleted objects being null: no handle to resolve.
    if (fetch && i + kAhead < count)
      if (GameObject* ahead = pending[i + kAhead].go) PrefetchObject(ahead);
    const Pending& move = pending[i];
    const bool direct = move.direct;
    GameObject* go = move.go;
    // Inactive objects hold nothing registered; activation re-reads their poses.
    if (!go || go->IsDestroyed() || !go->ActiveInHierarchy()) continue;
    if (direct) {
      if (go->physicsMoved == now) continue;
      go->physicsMoved = now;
      ObjectInfo* info = find(go);
      directs.push_back({go, go->GetTransform().Parent(), info, info ? info->lazy : nullptr});
    } else {
      indirect(*go);
    }
  }
  pending.clear();
  return directs;
}

}  // namespace collision
}  // namespace engine
