#pragma once
// Ref<T>: a weak handle to a GameObject or Component. Reads as null once the
// target has been deleted, so holders never dangle. Everything that does not
// own an object holds a Ref, including managers' static Instance fields.

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) handle = p->GetHandle();
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  /// The target, or null once it is gone.
  T* Get() const { return static_cast<T*>(Object::Resolve(handle)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { handle = {}; }

 private:
  Handle handle;
};

}  // namespace engine
