#pragma once
// A hash map from integer ids to values: open addressing with linear probing
// in one array, so a lookup is a probe or two in contiguous memory and an
// insertion allocates nothing but the occasional doubling. Made for hot
// tables keyed by ids (touching collider pairs, colliders by id), where the
// standard node map spends its time allocating and chasing pointers.
// Erasing shifts the following entries back, so no tombstones pile up.
// Any insertion or erasure invalidates pointers into the map.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

template <class Key, class Value>
class IdMap {
 public:
  /// The value stored for `key`, or null.
  Value* Find(Key key) {
    if (slots.empty()) return nullptr;
    for (size_t i = Home(key);; i = Next(i)) {
      Slot& s = slots[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  const Value* Find(Key key) const { return const_cast<IdMap*>(this)->Find(key); }

  /// The value for `key`, value-initialised if it is new, and whether it is new.
  std::pair<Value*, bool> TryEmplace(Key key) {
    if ((count + 1) * 2 > slots.size()) Grow();
    size_t i = Home(key);
    for (; slots[i].used; i = Next(i))
      if (slots[i].key == key) return {&slots[i].value, false};
    slots[i].used = true;
    slots[i].key = key;
    slots[i].value = Value{};
    ++count;
    return {&slots[i].value, true};
  }

  /// Removes `key`; false when it was not there.
  bool Erase(Key key) {
    if (slots.empty()) return false;
    size_t hole = Home(key);
    for (;; hole = Next(hole)) {
      if (!slots[hole].used) return false;
      if (slots[hole].key == key) break;
    }
    // Later entries of the same run move back into the hole unless their home
    // lies between the hole and where they are (they would then be unreachable).
    for (size_t j = Next(hole); slots[j].used; j = Next(j)) {
      const size_t home = Home(slots[j].key);
      const bool staysReachable = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (staysReachable) continue;
      slots[hole] = std::move(slots[j]);
      hole = j;
    }
    slots[hole].used = false;
    slots[hole].value = Value{};
    --count;
    return true;
  }

  /// Starts fetching the slot where `key` would be, for a lookup soon after.
  void Prefetch(Key key) const {
    if (!slots.empty()) __builtin_prefetch(&slots[Home(key)]);
  }

  size_t Size() const { return count; }
  void Clear() {
    slots.clear();
    count = 0;
  }

  /// Calls f(key, value) for every entry, in no particular order; f must not
  /// insert or erase.
  template <class F>
  void ForEach(F&& f) {
    for (Slot& s : slots)
      if (s.used) f(s.key, s.value);
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Slot& s : slots)
      if (s.used) f(s.key, s.value);
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool used = false;  // last, so small values pack with the key
  };

  // Ids are often consecutive or packed pairs: mixed, they spread over the table.
  size_t Home(Key key) const {
    uint64_t x = static_cast<uint64_t>(key);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<size_t>(x) & (slots.size() - 1);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots.size() - 1); }

  void Grow() {
    std::vector<Slot> old = std::move(slots);
    slots = std::vector<Slot>(old.empty() ? 16 : old.size() * 2);
    for (Slot& s : old) {
      if (!s.used) continue;
      size_t i = Home(s.key);
      while (slots[i].used) i = Next(i);
      slots[i] = std::move(s);
    }
  }

  std::vector<Slot> slots;  // size a power of two, at most half full
  size_t count = 0;
};

}  // namespace engine
