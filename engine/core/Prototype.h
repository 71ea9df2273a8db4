#pragma once
// A built object tree written down, so that copies of it are made without
// building it again from its content: a decoration added thousands of times
// a run is read and checked once. It keeps each object's name, tag,
// activation and local pose, and each component's enable switch and the
// fields that differ from a fresh component of its type. Trees with
// reference fields are not written down: a copy's references would still
// point into the original.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Interned.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class GameObject;
class Scene;
class Transform;

class Prototype {
 public:
  /// The tree at `root` as it stands, or null when it cannot be copied so
  /// (a component of an unregistered type, or one with reference fields).
  static std::unique_ptr<Prototype> Record(GameObject& root);
  /// A copy under `parent` (or a root of `scene`), with callbacks held back
  /// as a template build holds them.
  GameObject* Build(Scene& scene, Transform* parent) const;

 private:
  struct Part {
    const TypeInfo* type;
    bool enabled;
    std::vector<std::pair<const FieldInfo*, FieldValue>> values;
  };
  struct Node {
    SharedText name;  // shared by every copy
    std::string tag;
    bool active;
    Vec3 position, scale;
    Quat rotation;
    std::vector<Part> parts;
    int parent;  // index of an earlier node; -1 for the root
  };
  std::vector<Node> nodes;  // depth first, as they were built
};

}  // namespace engine
