#pragma once
// A contact shape on an object. Colliders take part in contacts while they are
// active and enabled; each belongs to the nearest Rigidbody up its hierarchy,
// so a body and its descendants move as one compound. Shapes follow the
// object's lossy scale; `center` is an offset in the object's local space.
// Shapes touching at their surfaces count as touching; box corners and edges
// are rounded by Bullet's small collision margin (at most 0.04).
//
// Shape fields are read when the collider is enabled (a sphere or capsule
// also when its object's scale changes); after changing them at run time
// call ShapeChanged().
//
// `layer` (0 to 31) says which colliders this one can touch at all: two
// colliders pair only where the world's LayerMatrix pairs their layers. A
// layer changed with SetLayer works like switching the collider off and on:
// its touches end, and those its new layer allows begin afresh at the next step.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class ColliderProxy;
class CollisionScene;
class Rigidbody;

class Collider : public Component {
  ENGINE_COMPONENT(Collider)
  // The fields lie in the order that packs them (a stack carries hundreds of
  // thousands of box colliders, 64 bytes each): the registration first, the
  // waiting layer beside isTrigger, and a concrete collider's shape fields
  // right after `layer`.
 private:
  friend class CollisionScene;
  struct Waiting {
    uint32_t id, slot;
  };
  // Registered with the engine's physics world: its proxy. Waiting there for
  // a partner layer (waitLayer is its layer, see CollisionScene): the id it
  // was given on arrival and its place in its layer's waiting list.
  union {
    ColliderProxy* proxy = nullptr;
    Waiting waiting;
  };

 public:
  bool isTrigger = false;

 private:
  int8_t waitLayer = -1;

 public:
  Vec3 center{};
  int layer = 0;  // read when the collider is enabled; change it with SetLayer

  /// A shape in the object's local units, before scale.
  struct Shape {
    enum class Kind { Box, Sphere, Capsule, ConvexMesh };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};   // box: full extents
    float radius = 0.5f;  // sphere, capsule
    float height = 2.f;   // capsule: end to end, caps included
    int axis = 1;         // capsule: 0 = x, 1 = y, 2 = z
    std::string mesh;     // convex mesh: the mesh's name
  };
  /// This collider's shape.
  virtual Shape GetShape() const = 0;

  /// The body this collider belongs to: the nearest active Rigidbody on its
  /// object or an ancestor; null for a collider without one.
  Rigidbody* AttachedRigidbody() const;
  /// Re-reads the shape fields (and `center`) after they were changed at run time.
  void ShapeChanged();
  /// Moves the collider to another layer (see LayerMatrix); takes effect at the next step.
  void SetLayer(int newLayer);

  void OnEnable() final;
  void OnDisable() final;
  ~Collider() override;

 protected:
  /// Registers the fields every collider has; concrete types call it from Reflect.
  template <class T>
  static void ReflectCollider(TypeBuilder<T>& t) {
    t.Field("isTrigger", static_cast<bool T::*>(&T::isTrigger));
    t.Field("center", static_cast<Vec3 T::*>(&T::center));
    t.Field("layer", static_cast<int T::*>(&T::layer)).Check([](const FieldValue& v) -> std::string {
      const int n = std::get<int>(v);
      return n >= 0 && n < 32 ? std::string() : "a layer is a number from 0 to 31, got " + std::to_string(n);
    });
  }

 private:
  /// The scene this collider is registered with or waits in, or null.
  CollisionScene* JoinedScene() const;
};

}  // namespace engine
