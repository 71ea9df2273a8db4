/*
 * Lends an object a table slot on its first GetHandle and takes it back in the destructor.
 */
#include "engine/core/Object.h"

namespace engine {

Handle Object::GetHandle() const {
  HandleTable& t = Table();
  if (slot == UINT32_MAX) {
    if (!t.freeSlots.empty()) {
      slot = t.freeSlots.back();
      t.freeSlots.pop_back();
    } else {
      slot = static_cast<uint32_t>(t.objects.size());
      t.objects.push_back(nullptr);
      t.generations.push_back(1);
    }
    t.objects[slot] = const_cast<Object*>(this);
  }
  return {slot, t.generations[slot]};
}

Object::~Object() {
  if (slot == UINT32_MAX) return;  // never referred to
  HandleTable& t = Table();
  t.objects[slot] = nullptr;
  // A handle {5, 1} stops resolving once slot 5 is at generation 2, even when a new object reuses
  // the slot.
  ++t.generations[slot];
  t.freeSlots.push_back(slot);
}

}  // namespace engine
