#pragma once
// CollisionScene::State: the parts the scene owns (Bullet's world, the shape
// cache, the tables of objects, groups, colliders and touches) and the
// scratch its steps reuse. The scene's files include this.

#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/IdMap.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionScene.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/collision/Affine.h"
#include "engine/physics/collision/BoundsTree.h"
#include "engine/physics/collision/ColliderProxy.h"
#include "engine/physics/collision/CollisionGroup.h"
#include "engine/physics/collision/CollisionParts.h"
#include "engine/physics/collision/GroupTable.h"
#include "engine/physics/collision/LazySubtree.h"
#include "engine/physics/collision/MoveQueue.h"
#include "engine/physics/collision/ObjectTable.h"
#include "engine/physics/collision/ShapeCache.h"
#include "engine/physics/collision/TouchTable.h"

namespace engine {

// A body against a lone collider, as its test sees them: the collider in body
// space, and the body's subtrees whose leaves meet it as of the tree's version.
struct CollisionScene::LoneLookup {
  const CollisionGroup* body = nullptr;  // null: none made
  const CollisionGroup* lone = nullptr;
  btTransform local;
  btDbvtVolume bounds = kNoVolume;
  bool exact = false;
  uint64_t version = 0;
  std::vector<LazySubtree*> hits;
};

struct CollisionScene::State {
  LayerMatrix layers;
  GroupTable groups;
  btSphereShape querySphere{1};
  btCollisionObject queryObject;
  ShapeCache shapes{groups.Dispatcher(), groups.World()};

  ObjectTable objects;
  IdMap<uint32_t, std::unique_ptr<ColliderProxy>> proxies;

  // Colliders of a layer that pairs with no layer present yet (a cream hat
  // while no topping exists) wait here, unregistered; each keeps the id it was
  // given on arrival, so that ids keep the order colliders came in. The first
  // collider of a partner layer, or a query that may find them, registers
  // them first (see AddCollider).
  // In blocks, not one array: a stack's hundreds of thousands of waiting
  // colliders then cost a pointer each, without the slack of doubling.
  using WaitingList = std::deque<Collider*>;
  std::array<WaitingList, LayerMatrix::kLayers> waiting;
  size_t waitingCount = 0;
  // Colliders of each layer, waiting or registered.
  std::array<uint32_t, LayerMatrix::kLayers> present{};

  TouchTable touches;

  MoveQueue moves;

  uint32_t nextProxyId = 1;
  size_t lastSynced = 0, lastCandidates = 0;
  uint64_t syncs = 0;  // Syncs so far; Detect follows each at once
  uint64_t takeIns = 0;  // ProcessMoves calls so far (see LazySubtree::heardAt)

  // Scratch, kept to avoid allocations per step.
  std::vector<GameObject*> walk, staleRoots;
  std::vector<LazySubtree*> subtreeHits;
  LoneLookup lookups[3];  // a pair's, the next pair's, and one made on the spot
  // A pair that began touching in this Detect, lower id first (nothing is
  // unregistered within a Detect, so the proxies stay).
  struct Began {
    uint64_t key;
    ColliderProxy* first;
    ColliderProxy* second;
  };
  std::vector<Began> began;
  // A pair of groups Detect tests this step, keyed by their ids.
  struct PairToTest {
    uint64_t key;
    CollisionGroup* a;
    CollisionGroup* b;
  };
  std::vector<PairToTest> pairTests;
  std::vector<ColliderProxy*> candidates;
  btDbvtVolume query = kNoVolume;  // bounds the last Candidates call looked for
  btNodeStack nodeStack;

  void Candidates(CollisionGroup& body, const btCollisionShape* shape, const btTransform& local,
                  uint32_t layerMask);
};

}  // namespace engine
