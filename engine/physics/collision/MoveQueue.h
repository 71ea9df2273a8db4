#pragma once
// Transform moves as they arrive, taken in at the next Sync: each object of a
// direct move once per batch, in the order the moves came; a move whose
// ancestor moved too is held back until the others are in. What a move does
// to poses is the scene's (Moves.cpp).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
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

  void Add(GameObject& go, bool direct) { pending.emplace_back(&go, direct); }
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

  std::vector<std::pair<Ref<GameObject>, bool>> pending;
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
    if (fetch && i + kAhead < count)
      if (GameObject* ahead = pending[i + kAhead].first.Get()) PrefetchObject(ahead);
    auto& [ref, direct] = pending[i];
    GameObject* go = ref.Get();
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
