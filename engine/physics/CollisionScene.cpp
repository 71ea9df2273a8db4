#include "engine/physics/CollisionScene.h"

#include "engine/physics/collision/SceneState.h"

// CollisionScene's work is spread over engine/physics/collision/, one file
// per part (CollisionParts.h lists them); this file sets the scene up.

namespace engine {

CollisionScene::CollisionScene() : s(std::make_unique<State>()) {
  // Fixed thresholds: the relative ones would ask a body's whole bounds.
  s->dispatcher.setDispatcherFlags(0);
  s->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&s->filter);
  s->world.setForceUpdateAllAabbs(false);
  s->queryObject.setCollisionShape(&s->querySphere);
  s->queryObject.setActivationState(DISABLE_DEACTIVATION);
}

CollisionScene::~CollisionScene() { DetachAll(); }

void CollisionScene::DetachAll() {
  for (auto& [id, g] : s->groups) {
    if (g->inWorld) s->world.removeCollisionObject(&g->object);
    if (g->body) {
      g->root->GetTransform().watched = false;
    }
  }
  s->proxies.ForEach([](uint32_t, std::unique_ptr<ColliderProxy>& p) {
    p->collider->scene = nullptr;
    p->collider->proxy = nullptr;
  });
  for (std::vector<State::Waiting>& list : s->waiting) {
    for (const State::Waiting& w : list) {
      w.collider->scene = nullptr;
      w.collider->waitLayer = -1;
    }
    list.clear();
  }
  s->waitingCount = 0;
  s->present = {};
  s->groups.clear();
  s->proxies.Clear();
  s->objects.Clear();
  s->touches.Clear();
  s->moves.Clear();
  s->syncQueue.clear();
  s->pairQueue.clear();
  s->pendingAdds.clear();
}

bool CollisionScene::SetLayers(const LayerMatrix& layers) {
  if (s->proxies.Size() != 0 || s->waitingCount != 0) return false;
  s->layers = layers;
  return true;
}

const LayerMatrix& CollisionScene::Layers() const { return s->layers; }

size_t CollisionScene::ColliderCount() const { return s->proxies.Size() + s->waitingCount; }
size_t CollisionScene::TouchCount() const { return s->touches.Size(); }
size_t CollisionScene::LastSyncCount() const { return s->lastSynced; }
size_t CollisionScene::LastCandidates() const { return s->lastCandidates; }

}  // namespace engine
