// CollisionScene: colliders and bodies joining and leaving, and which body a
// collider belongs to.

#include "engine/physics/collision/SceneState.h"

#include <bit>

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// The nearest body up the parent chain, or null if there is none, so a nested body takes the
// colliders below it from the outer one.
CollisionGroup* CollisionScene::OwnerAbove(GameObject& go, bool includeSelf) {
  Transform* t = includeSelf ? &go.GetTransform() : go.GetTransform().Parent();
  for (; t; t = t->Parent()) {
    ObjectInfo* info = s->objects.Find(&t->GetGameObject());
    if (info && info->body) return info->body;
  }
  return nullptr;
}

// A collider whose layer pairs with no layer any collider has yet cannot
// touch anything, so it waits, unregistered, until one arrives: a stack's
// decorations pair only with toppings, and most runs have none. It keeps the
// id it was given now, and is registered before the partner that could meet
// it, so every touch, its order and every query come out as if it had been
// registered all along.
void CollisionScene::AddCollider(Collider& c) {
  if (c.waitLayer >= 0 || c.proxy) return;
  if (!LayerMatrix::Valid(c.layer))
    Log::Warning(c.GetGameObject().Path(), ": collider layer ", c.layer, " is not 0 to 31; using 0");
  const auto layer = static_cast<uint8_t>(LayerMatrix::Valid(c.layer) ? c.layer : 0);
  const uint32_t id = s->nextProxyId++;
  const uint32_t partners = s->layers.Mask(layer);
  bool met = false;
  for (uint32_t bits = partners; bits && !met; bits &= bits - 1) met = s->present[std::countr_zero(bits)] > 0;
  ++s->present[layer];
  if (!met) {
    State::WaitingList& list = s->waiting[layer];
    c.waitLayer = static_cast<int8_t>(layer);
    c.waiting = {id, static_cast<uint32_t>(list.size())};
    list.push_back(&c);
    ++s->waitingCount;
    return;
  }
  Admit(partners);
  Register(c, id, layer);
}

void CollisionScene::Admit(uint32_t layers) {
  if (!s->waitingCount) return;
  std::vector<Collider*> admitted;
  for (uint32_t bits = layers; bits; bits &= bits - 1) {
    State::WaitingList& list = s->waiting[std::countr_zero(bits)];
    admitted.insert(admitted.end(), list.begin(), list.end());
    s->waitingCount -= list.size();
    list = {};
  }
  std::sort(admitted.begin(), admitted.end(),
            [](const Collider* a, const Collider* b) { return a->waiting.id < b->waiting.id; });
  for (Collider* c : admitted) {
    const auto layer = static_cast<uint8_t>(c->waitLayer);
    const uint32_t id = c->waiting.id;
    c->waitLayer = -1;
    Register(*c, id, layer);
  }
}

void CollisionScene::StopWaiting(Collider& c) {
  State::WaitingList& list = s->waiting[static_cast<size_t>(c.waitLayer)];
  Collider* last = list.back();
  list[c.waiting.slot] = last;
  last->waiting.slot = c.waiting.slot;
  list.pop_back();
  --s->waitingCount;
  --s->present[static_cast<size_t>(c.waitLayer)];
  c.waitLayer = -1;
  c.proxy = nullptr;
}

void CollisionScene::Register(Collider& c, uint32_t id, uint8_t layer) {
  auto owned = std::make_unique<ColliderProxy>();
  ColliderProxy& p = *owned;
  p.id = id;
  p.collider = &c;
  p.layer = layer;
  p.object = &c.GetGameObject();
  *s->proxies.TryEmplace(p.id).first = std::move(owned);
  c.proxy = &p;
  ColliderProxy** last = &s->objects[p.object].colliders;
  while (*last) last = &(*last)->nextOnObject;
  *last = &p;
  Place(p, OwnerAbove(*p.object, true));
}

void CollisionScene::RemoveCollider(Collider& c) {
  if (c.waitLayer >= 0)
    StopWaiting(c);
  else if (c.proxy)
    Unregister(*c.proxy);
}

void CollisionScene::Unregister(ColliderProxy& p) {
  Collider& c = *p.collider;
  Detach(p);
  if (ObjectInfo* info = s->objects.Find(p.object)) {
    for (ColliderProxy** link = &info->colliders; *link; link = &(*link)->nextOnObject)
      if (*link == &p) {
        *link = p.nextOnObject;
        break;
      }
    p.nextOnObject = nullptr;
    Prune(*p.object);
  }
  c.proxy = nullptr;
  --s->present[p.layer];
  s->proxies.Erase(p.id);
}

void CollisionScene::RefreshCollider(Collider& c) {
  ColliderProxy* p = c.waitLayer < 0 ? c.proxy : nullptr;
  if (!p || !p->group) return;
  p->shapeStale = true;
  if (p->group->body) {
    SettleAbove(*p->group, *p->object, true);
    QueueMember(*p);
  } else {
    QueueSync(*p->group);
  }
}

// An object's entry lives while it has a body or at least one collider, so pointers to it must not
// be used after this.
void CollisionScene::Prune(GameObject& go) {
  ObjectInfo* info = s->objects.Find(&go);
  if (info && !info->body && !info->colliders) s->objects.Erase(*info);
}

// A collider already where it belongs is only queued; otherwise it leaves its old group before it
// joins the new one.
void CollisionScene::Place(ColliderProxy& p, CollisionGroup* owner) {
  if (owner) {
    if (p.group == owner) {
      QueueMember(p);
      return;
    }
    if (p.group) Detach(p);
    AddMember(*owner, p);
  } else {
    if (p.group && !p.group->body) {
      QueueSync(*p.group);
      return;
    }
    // Only a body's member gets this far, as a lone collider returned above.
    if (p.group) Detach(p);
    MakeLone(p);
  }
}

// A lone collider's group is deleted with it, while a body's group outlives its members.
void CollisionScene::Detach(ColliderProxy& p) {
  CollisionGroup* g = p.group;
  if (!g) return;
  if (g->body) {
    RemoveMember(*g, p);
  } else {
    p.group = nullptr;
    DeleteGroup(*g);
  }
}

void CollisionScene::AddBody(Rigidbody& body) {
  GameObject& go = body.GetGameObject();
  ObjectInfo& info = s->objects[&go];
  if (info.body) {
    Log::Warning(go.Path(), ": a second Rigidbody on one object is ignored");
    return;
  }
  CollisionGroup& g = s->groups.New(&body, go);
  info.body = &g;
  // Moves of the body's ancestors must reach it.
  go.GetTransform().watched = true;
  g.world = BodyPose(go);
  g.scale = ScaleOf(go.GetTransform().LocalToWorld());
  CollisionGroup* outer = OwnerAbove(go, false);
  Walk(go, &g);
  // The subtree was the outer body's; its colliders have all moved here.
  if (outer) Forget(*outer, go);
  QueueSync(g);
}

void CollisionScene::RemoveBody(Rigidbody& body) {
  GameObject& go = body.GetGameObject();
  ObjectInfo* info = s->objects.Find(&go);
  // A second body that AddBody ignored is not the one recorded, so removing it leaves the first in
  // place.
  if (!info || !info->body || info->body->body != &body) return;
  CollisionGroup& g = *info->body;
  // Cleared before the colliders are placed again, so that OwnerAbove passes this object and finds
  // an outer body, or none.
  info->body = nullptr;
  go.GetTransform().watched = false;
  DropSubtrees(g);  // every collider is placed afresh
  // A copy, because the list is still needed after the group is deleted.
  std::vector<ColliderProxy*> members = g.members;
  for (ColliderProxy* p : members) RemoveMember(g, *p);
  DeleteGroup(g);
  Prune(go);
  for (ColliderProxy* p : members) {
    // Colliders that are being switched off with the body (its object was
    // deactivated or destroyed) leave now rather than stand alone for a moment.
    if (!p->collider->IsActiveAndEnabled()) {
      Unregister(*p);
    } else {
      Place(*p, OwnerAbove(*p->object, true));
    }
  }
}

Rigidbody* CollisionScene::BodyOf(const Collider& c) const {
  if (c.waitLayer >= 0) {
    // Where it would be placed on registering.
    CollisionGroup* owner = const_cast<CollisionScene*>(this)->OwnerAbove(c.GetGameObject(), true);
    return owner ? owner->body : nullptr;
  }
  return c.proxy && c.proxy->group ? c.proxy->group->body : nullptr;
}

}  // namespace engine
