/*
 * Builds the scene's state, takes it down and answers simple queries on it. Teardown first resets
 * what transforms and colliders hold about the scene, then clears the tables behind it. The layer
 * matrix can be replaced only while no collider is registered or waiting.
 */
#include "engine/physics/CollisionScene.h"

#include "engine/physics/collision/SceneState.h"

// CollisionScene's work is spread over engine/physics/collision/, one file
// per part (CollisionParts.h lists them); this file sets the scene up.

namespace engine {

CollisionScene::CollisionScene() : s(std::make_unique<State>()) {
  s->queryObject.setCollisionShape(&s->querySphere);
  s->queryObject.setActivationState(DISABLE_DEACTIVATION);
}

CollisionScene::~CollisionScene() { DetachAll(); }

void CollisionScene::DetachAll() {
  s->groups.ForEach([](CollisionGroup& g) {
    if (g.body) {
      g.root->GetTransform().watched = false;
    }
  });
  // Must come before the proxies are cleared: Collider::JoinedScene reads a null proxy as not
  // joined, so a collider destroyed later does not call back into the scene.
  s->proxies.ForEach([](uint32_t, std::unique_ptr<ColliderProxy>& p) {
    p->collider->proxy = nullptr;
  });
  for (State::WaitingList& list : s->waiting) {
    for (Collider* c : list) {
      // Waiting colliders keep an id and slot in the union that holds `proxy`, so both fields need
      // resetting to read as not joined.
      c->waitLayer = -1;
      c->proxy = nullptr;
    }
    list.clear();
  }
  s->waitingCount = 0;
  s->present = {};
  s->groups.Clear();
  s->proxies.Clear();
  s->objects.Clear();
  s->touches.Clear();
  s->moves.Clear();
}

bool CollisionScene::SetLayers(const LayerMatrix& layers) {
  if (s->proxies.Size() != 0 || s->waitingCount != 0) return false;
  s->layers = layers;
  return true;
}

const LayerMatrix& CollisionScene::Layers() const { return s->layers; }

void CollisionScene::ForgetMoves(GameObject& go) { s->moves.Forget(go); }

size_t CollisionScene::ColliderCount() const { return s->proxies.Size() + s->waitingCount; }
size_t CollisionScene::TouchCount() const { return s->touches.Size(); }
size_t CollisionScene::LastSyncCount() const { return s->lastSynced; }
size_t CollisionScene::LastCandidates() const { return s->lastCandidates; }

}  // namespace engine
