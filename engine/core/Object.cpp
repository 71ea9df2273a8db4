#include "engine/core/Object.h"

#include <vector>

namespace engine {

namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// Process-wide: handles must stay safe to test even after the engine that made
// them is gone (static Instance fields outlive a test's engine).
struct HandleTable {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
};
HandleTable& Table() {
  static HandleTable table;
  return table;
}
}  // namespace

Handle Object::GetHandle() const {
  HandleTable& t = Table();
  if (slot == UINT32_MAX) {
    if (!t.freeSlots.empty()) {
      slot = t.freeSlots.back();
      t.freeSlots.pop_back();
    } else {
      slot = static_cast<uint32_t>(t.slots.size());
      t.slots.push_back({});
    }
    t.slots[slot].object = const_cast<Object*>(this);
  }
  return {slot, t.slots[slot].generation};
}

Object::~Object() {
  if (slot == UINT32_MAX) return;  // never referred to
  HandleTable& t = Table();
  Slot& s = t.slots[slot];
  s.object = nullptr;
  ++s.generation;
  t.freeSlots.push_back(slot);
}

Object* Object::Resolve(Handle h) {
  HandleTable& t = Table();
  if (h.slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[h.slot];
  return s.generation == h.generation ? s.object : nullptr;
}

}  // namespace engine
