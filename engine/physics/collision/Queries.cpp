// CollisionScene: sphere-overlap queries, and the from-scratch read of every
// pair that tests compare the kept touches with.

#include "engine/physics/collision/SceneState.h"

namespace engine {

// Narrows in two steps: the groups table gives groups whose bounds meet the sphere's box, then a
// shape test settles each collider. Body members are reached both through carried subtrees and
// through Candidates.
std::vector<Collider*> CollisionScene::OverlapSphere(Vec3 center, float radius, uint32_t layerMask) {
  Admit(layerMask);  // colliders waiting for a partner can still be found
  Sync();
  // A radius of -2 searches as 2, and 0 as kMinExtent, so the sphere never has zero size.
  radius = std::max(std::fabs(radius), kMinExtent);
  s->querySphere.setUnscaledRadius(radius);
  const btTransform pose(btQuaternion::getIdentity(), ToBt(center));
  s->queryObject.setWorldTransform(pose);
  ObjectCollector found;
  s->groups.Overlapping(ToBt(center - Vec3{radius, radius, radius}),
                        ToBt(center + Vec3{radius, radius, radius}), found);
  std::vector<uint32_t> ids;
  for (btCollisionObject* obj : found.out) {
    auto* g = static_cast<CollisionGroup*>(obj->getUserPointer());
    // For a lone collider this is the only layer check; a body's members may differ in layer, so
    // they are filtered again below.
    if (!g || !(g->layers & layerMask)) continue;
    if (!g->body) {
      if (s->shapes.Touching(s->queryObject, &s->querySphere, pose, g->object, g->lone->shape.get(),
                      g->world))
        ids.push_back(g->lone->id);
      continue;
    }
    // Member bounds are kept in body space, so the sphere is moved there once: with an unturned
    // body at x = 10 and a sphere of radius 1 at x = 12, `near` spans 1 to 3 along x.
    const btTransform local = g->world.inverseTimes(pose);
    const btDbvtVolume near = BoundsIn(&s->querySphere, local);
    // Colliders of subtrees near the sphere are re-read first.
    SubtreesNear(*g, near, s->subtreeHits);
    // Roots are kept instead of subtree pointers because Refresh may leave no subtree at a root;
    // each is looked up again afterwards.
    std::vector<GameObject*> roots;
    for (LazySubtree* hit : s->subtreeHits) roots.push_back(hit->go);
    for (GameObject* go : roots) {
      if (LazySubtree* lazy = g->lazy.Find(go); lazy && lazy->stale) Refresh(*g, *lazy);
      LazySubtree* lazy = g->lazy.Find(go);
      if (!lazy) continue;
      for (const SubtreeMember& m : lazy->members)
        if ((layerMask & LayerMatrix::Bit(m.layer)) && WithinSlop(m.bound, near) &&
            s->shapes.Touching(s->queryObject, &s->querySphere, pose, g->object, s->shapes.ShapeOf(*m.proxy, 0),
                        g->world * m.proxy->local))
          ids.push_back(m.proxy->id);
    }
    // The mask is applied in here, as the loop below tests shapes only.
    s->Candidates(*g, &s->querySphere, local, layerMask);
    for (ColliderProxy* p : s->candidates)
      if (s->shapes.Touching(s->queryObject, &s->querySphere, pose, g->object, s->shapes.ShapeOf(*p, 0),
                      g->world * p->local))
        ids.push_back(p->id);
  }
  // Sorting by id gives results in the order colliders were added, whatever order the groups were
  // visited in.
  std::sort(ids.begin(), ids.end());
  std::vector<Collider*> out;
  out.reserve(ids.size());
  for (uint32_t id : ids) out.push_back((*s->proxies.Find(id))->collider);
  return out;
}

// Poses and shapes are rebuilt from the colliders' present fields, but group membership is taken
// as it stands, without an Admit or Sync first.
std::vector<std::pair<Collider*, Collider*>> CollisionScene::FreshTouchingPairs(float slop) {
  struct Fresh {
    ColliderProxy* proxy;
    btTransform pose;
    std::unique_ptr<btCollisionShape> shape;
  };
  std::vector<Fresh> all;
  s->proxies.ForEach([&](uint32_t, std::unique_ptr<ColliderProxy>& p) {
    if (!p->group) return;
    Vec3 scale;
    const btTransform pose = ColliderPose(*p->collider, *p->object, scale);
    all.push_back({p.get(), pose, s->shapes.MakeShape(p->collider->GetShape(), scale)});
  });
  // With ids ascending, each pair comes out once, lower id first.
  std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.proxy->id < y.proxy->id; });
  std::vector<std::pair<Collider*, Collider*>> out;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      Fresh& a = all[i];
      Fresh& b = all[j];
      if (a.proxy->group == b.proxy->group) continue;
      // Two lone colliders are not a pair: at least one side needs a body.
      if (!a.proxy->group->body && !b.proxy->group->body) continue;
      if (!s->layers.Pairs(a.proxy->layer, b.proxy->layer)) continue;
      const bool touching =
          s->shapes.Touching(a.proxy->id, a.proxy->group->object, a.shape.get(), a.pose, b.proxy->id,
                      b.proxy->group->object, b.shape.get(), b.pose, slop);
      if (touching) out.emplace_back(a.proxy->collider, b.proxy->collider);
    }
  return out;
}

}  // namespace engine
