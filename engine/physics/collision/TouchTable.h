#pragma once
// The record of each touching collider pair, kept between steps, so that a
// pair is reported once, when it begins. A pair is keyed by its two collider
// ids and listed with the two groups it was last seen between: each group
// keeps its own list of (key, serial). When either group is re-tested and the
// pair was not seen again, it ends. A listing whose serial no longer matches
// (the pair ended and began again) or whose group the pair has left is
// simply dropped when met.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/IdMap.h"

namespace engine::collision {

class TouchTable {
 public:
  using Listing = std::pair<uint64_t, uint32_t>;  // key, serial

  /// A new Detect: what is confirmed from now on is seen in this step.
  void NextStep() { ++step; }
  /// Notes the pair `key` seen between groups `a` and `b` (ids and touch
  /// lists); true when it begins now.
  bool Confirm(uint64_t key, uint32_t a, std::vector<Listing>& listA, uint32_t b,
               std::vector<Listing>& listB) {
    auto [touch, inserted] = records.TryEmplace(key);
    Touch& t = *touch;
    if (inserted) {
      t.serial = nextSerial++;
      listA.emplace_back(key, t.serial);
      listB.emplace_back(key, t.serial);
    } else if (!((t.groupA == a && t.groupB == b) || (t.groupA == b && t.groupB == a))) {
      // A collider changed groups while touching: the pair goes on, now listed
      // with the groups it is between.
      if (t.groupA != a && t.groupB != a) listA.emplace_back(key, t.serial);
      if (t.groupA != b && t.groupB != b) listB.emplace_back(key, t.serial);
    }
    t.groupA = a;
    t.groupB = b;
    t.step = step;
    return inserted;
  }

  /// After a re-test of group `id`: its touches not seen in this step end,
  /// and `ended(other group's id)` hears of each.
  template <class F>
  void Expire(uint32_t id, std::vector<Listing>& list, F&& ended) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const Touch* t = Listed(list[i], id);
      if (!t) continue;
      if (t->step != step) {
        const uint32_t other = t->groupA == id ? t->groupB : t->groupA;
        records.Erase(list[i].first);
        ended(other);
        continue;
      }
      list[kept++] = list[i];
    }
    list.resize(kept);
  }

  /// Ends every touch of group `id` (it is leaving), as Expire does.
  template <class F>
  void EndAll(uint32_t id, std::vector<Listing>& list, F&& ended) {
    for (const Listing& l : list) {
      const Touch* t = Listed(l, id);
      if (!t) continue;
      const uint32_t other = t->groupA == id ? t->groupB : t->groupA;
      records.Erase(l.first);
      ended(other);
    }
    list.clear();
  }

  /// Drops from group `id`'s list what has ended or moved on.
  void Sweep(uint32_t id, std::vector<Listing>& list) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
      if (Listed(list[i], id)) list[kept++] = list[i];
    list.resize(kept);
  }

  void Prefetch(uint64_t key) const { records.Prefetch(key); }
  size_t Size() const { return records.Size(); }
  void Clear() { records.Clear(); }
  /// Calls f(key) for each touching pair, in no order.
  template <class F>
  void ForEachKey(F&& f) const {
    records.ForEach([&](uint64_t key, const Touch&) { f(key); });
  }

 private:
  struct Touch {
    uint32_t serial = 0;
    uint32_t groupA = 0, groupB = 0;
    uint32_t step = 0;  // the last Detect that saw it (its low bits: only equality is asked)
  };
  /// The pair a listing of group `id` names, if it is still that pair and still between that group and another.
  const Touch* Listed(const Listing& l, uint32_t id) {
    const Touch* t = records.Find(l.first);
    if (!t || t->serial != l.second) return nullptr;
    return t->groupA == id || t->groupB == id ? t : nullptr;
  }

  IdMap<uint64_t, Touch> records;
  uint32_t nextSerial = 1;
  uint32_t step = 0;
};

}  // namespace engine::collision
