#pragma once
// What physics keeps for an object (its colliders, the body rooted there, a
// carried subtree rooted there), found through the object's own index.

#include <cstdint>
#include <memory>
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
// transform asks here. Entries never move (blocks of a fixed size, so that
// an index finds its entry with a shift and a mask), freed ones are reused,
// and an object's stale index (from a world gone, an entry freed) simply
// fails to match.
class ObjectTable {
 public:
  ObjectInfo* Find(const GameObject* go) {
    if (go->physicsWorld != id || go->physicsIndex >= count) return nullptr;
    ObjectInfo& info = At(go->physicsIndex);
    return info.object == go ? &info : nullptr;
  }
  ObjectInfo& operator[](GameObject* go) {
    if (ObjectInfo* found = Find(go)) return *found;
    uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = count++;
      if ((index & (kBlock - 1)) == 0) blocks.push_back(std::make_unique<ObjectInfo[]>(kBlock));
    }
    go->physicsWorld = id;
    go->physicsIndex = index;
    ObjectInfo& info = At(index);
    info.object = go;
    return info;
  }
  /// Starts fetching the entry of `go`, for a Find soon after.
  void Prefetch(const GameObject& go) const {
    if (go.physicsWorld == id && go.physicsIndex < count) __builtin_prefetch(&At(go.physicsIndex));
  }
  /// `info` must be this table's entry for a live object.
  void Erase(ObjectInfo& info) {
    free.push_back(info.object->physicsIndex);
    info = ObjectInfo{};
  }
  void Clear() {
    blocks.clear();
    count = 0;
    free.clear();
  }

 private:
  static uint32_t NextId() {
    static uint32_t next = 0;
    return ++next;
  }
  static constexpr uint32_t kBlockBits = 8, kBlock = 1u << kBlockBits;
  ObjectInfo& At(uint32_t index) const { return blocks[index >> kBlockBits][index & (kBlock - 1)]; }
  const uint32_t id = NextId();
  std::vector<std::unique_ptr<ObjectInfo[]>> blocks;
  uint32_t count = 0;  // entries made, free or not
  std::vector<uint32_t> free;
};

}  // namespace engine
