#pragma once
// Base of everything a Ref can point at. Each object holds a slot in a handle
// table; the slot's generation changes when the object dies, so old handles
// read null instead of dangling (slot + generation, as in pooled handles).

#include <cstdint>

namespace engine {

struct Handle {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool operator==(const Handle&) const = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle GetHandle() const { return handle; }
  /// True from the moment Destroy was asked for; the object is deleted at the end of the frame.
  bool IsDestroyed() const { return destroyed; }

  /// The live object behind a handle, or null once it has been deleted.
  static Object* Resolve(Handle h);

 protected:
  bool destroyed = false;

 private:
  Handle handle;
};

}  // namespace engine
