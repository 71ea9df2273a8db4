#include "engine/core/Object.h"

#include <vector>

namespace engine {

namespace {
// Process-wide: handles must stay safe to test even after the engine that made
// them is gone (static Instance fields outlive a test's engine). Objects and
// generations in separate arrays: 12 bytes a slot instead of a padded 16.
struct HandleTable {
  std::vector<Object*> objects;
  std::vector<uint32_t> generations;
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
  ++t.generations[slot];
  t.freeSlots.push_back(slot);
}

Object* Object::Resolve(Handle h) {
  HandleTable& t = Table();
  if (h.slot >= t.objects.size()) return nullptr;
  return t.generations[h.slot] == h.generation ? t.objects[h.slot] : nullptr;
}

}  // namespace engine
