#pragma once
// Base of everything a Ref can point at. An object asked for its handle holds
// a slot in a handle table; the slot's generation changes when the object
// dies, so old handles read null instead of dangling (slot + generation, as in
// pooled handles). The slot is taken on that first ask, not at construction:
// most objects (a stack's decorations, their components) are never referred
// to, and a slot each would cost them as much as a small component.

#include <cstdint>
#include <vector>

namespace engine {

struct Handle {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool operator==(const Handle&) const = default;
};

class Object {
 public:
  Object() = default;
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Its handle; the first ask takes a slot.
  Handle GetHandle() const;
  /// True from the moment Destroy was asked for; the object is deleted at the end of the frame.
  bool IsDestroyed() const { return destroyed; }

  /// The live object behind a handle, or null once it has been deleted.
  static Object* Resolve(Handle h) {
    const HandleTable& t = Table();
    if (h.slot >= t.objects.size()) return nullptr;
    return t.generations[h.slot] == h.generation ? t.objects[h.slot] : nullptr;
  }

 private:
  // Process-wide: handles must stay safe to test even after the engine that
  // made them is gone (static Instance fields outlive a test's engine).
  // Objects and generations in separate arrays: 12 bytes a slot instead of a
  // padded 16. Here, so that resolving a handle (every tween and every moved
  // object, every frame) is a few loads in the caller.
  struct HandleTable {
    std::vector<Object*> objects;
    std::vector<uint32_t> generations;
    std::vector<uint32_t> freeSlots;
  };
  static HandleTable& Table() {
    static HandleTable table;
    return table;
  }

  // The slot only: a live object's generation is its slot's.
  mutable uint32_t slot = UINT32_MAX;

 protected:
  // Last, so that a derived class's narrow fields fill the padding after it.
  bool destroyed = false;
};

}  // namespace engine
