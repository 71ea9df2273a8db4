#pragma once
// The components an object owns, in the order they were added. Up to two lie
// inside the object itself: most objects (a stack's decorations among them)
// have one or two, and a heap block each would cost them as much as a small
// component. More move to a heap block that doubles as it fills.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace engine {

class Component;

class ComponentList {
 public:
  using Owned = std::unique_ptr<Component>;

  ComponentList() = default;
  ~ComponentList() {
    clear();
    if (OnHeap()) ::operator delete(heap);
  }
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  Owned* begin() { return Data(); }
  Owned* end() { return Data() + count; }
  const Owned* begin() const { return Data(); }
  const Owned* end() const { return Data() + count; }
  Owned& operator[](size_t i) { return Data()[i]; }
  const Owned& operator[](size_t i) const { return Data()[i]; }

  void push_back(Owned c) {
    if (count == capacity) Grow();
    new (Data() + count) Owned(std::move(c));
    ++count;
  }
  /// Removes [first, last), keeping the order of the rest.
  Owned* erase(Owned* first, Owned* last) {
    Owned* e = end();
    Owned* to = std::move(last, e, first);
    for (Owned* p = to; p != e; ++p) p->~Owned();
    count = static_cast<uint32_t>(to - Data());
    return first;
  }
  /// Deletes the components first to last (the order decides which handle
  /// slots later objects reuse, so it is spelled out).
  void clear() {
    Owned* d = Data();
    for (uint32_t i = 0; i < count; ++i) d[i].reset();
    for (uint32_t i = 0; i < count; ++i) d[i].~Owned();
    count = 0;
  }

 private:
  static constexpr uint32_t kInline = 2;
  bool OnHeap() const { return capacity > kInline; }
  Owned* Data() { return OnHeap() ? heap : std::launder(reinterpret_cast<Owned*>(local)); }
  const Owned* Data() const { return OnHeap() ? heap : std::launder(reinterpret_cast<const Owned*>(local)); }
  void Grow() {
    const uint32_t more = capacity * 2;
    auto* fresh = static_cast<Owned*>(::operator new(more * sizeof(Owned)));
    Owned* old = Data();
    for (uint32_t i = 0; i < count; ++i) {
      new (fresh + i) Owned(std::move(old[i]));
      old[i].~Owned();
    }
    if (OnHeap()) ::operator delete(heap);
    heap = fresh;
    capacity = more;
  }

  uint32_t count = 0, capacity = kInline;
  union {
    alignas(Owned) std::byte local[kInline * sizeof(Owned)];
    Owned* heap;
  };
};

}  // namespace engine
