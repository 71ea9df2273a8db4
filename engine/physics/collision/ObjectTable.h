#pragma once
// What physics keeps for an object (its colliders, the body rooted there, a
// carried subtree rooted there), found through the object's own index.

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class ColliderProxy;
struct CollisionGroup;
struct LazySubtree;

struct ObjectInfo {
  GameObject* object = nullptr;    // null: a free entry
  CollisionGroup* body = nullptr;  // the object is this body's root
  // Its colliders in the order they were added: the first here, the rest
  // along ColliderProxy::nextOnObject (most objects have one).
  ColliderProxy* colliders = nullptr;
  LazySubtree* lazy = nullptr;  // a subtree rooted here: a shortcut past its body's map
};

// The objects physics keeps something for (colliders, a body), each found
// through the world id and index it carries, without hashing: every moved
// transform asks here. Entries never move (a deque), freed ones are reused,
// and an object's stale index (from a world gone, an entry freed) simply
// fails to match.
class ObjectTable {
 public:
  ObjectInfo* Find(const GameObject* go) {
    if (go->physicsWorld != id || go->physicsIndex >= entries.size()) return nullptr;
    ObjectInfo& info = entries[go->physicsIndex];
    return info.object == go ? &info : nullptr;
  }
  ObjectInfo& operator[](GameObject* go) {
    if (ObjectInfo* found = Find(go)) return *found;
    uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<uint32_t>(entries.size());
      entries.emplace_back();
    }
    go->physicsWorld = id;
    go->physicsIndex = index;
    entries[index].object = go;
    return entries[index];
  }
  /// Starts fetching the entry of `go`, for a Find soon after.
  void Prefetch(const GameObject& go) const {
    if (go.physicsWorld == id && go.physicsIndex < entries.size()) __builtin_prefetch(&entries[go.physicsIndex]);
  }
  /// `info` must be this table's entry for a live object.
  void Erase(ObjectInfo& info) {
    free.push_back(info.object->physicsIndex);
    info = ObjectInfo{};
  }
  void Clear() {
    entries.clear();
    free.clear();
  }

 private:
  static uint32_t NextId() {
    static uint32_t next = 0;
    return ++next;
  }
  const uint32_t id = NextId();
  std::deque<ObjectInfo> entries;
  std::vector<uint32_t> free;
};

}  // namespace engine
