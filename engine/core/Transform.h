#pragma once
// Position, rotation and scale of a GameObject relative to its parent, with the
// world pose derived on demand. World matrices are cached, apart from the
// transform (with the child lists), for those whose world pose was read: most
// of a stack's decorations never are, and a matrix each would be a fifth of
// them. A change marks
// dirty only what was read since the last change: each transform lists its
// children whose cache is clean, so moving a parent of a thousand children
// that nobody reads costs the same as moving one with none. A clean
// transform's parent is always clean (reading a world pose reads its
// ancestors' first), so a dirty transform's children are all dirty.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Transform;

/// What a transform keeps once its world pose has been read or it has a child.
struct TransformExtras : Pooled<TransformExtras> {
  Mat4 world;                             // valid while the transform is clean
  std::vector<Transform*> children;
  std::vector<Transform*> cleanChildren;  // children whose world was read since
  uint32_t listIndex = 0;                 // place in the parent's cleanChildren, when listed
  bool listed = false;
};

class Transform {
 public:
  Transform() = default;  // only as a GameObject's own (see GetGameObject)
  ~Transform() { delete extras; }
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  /// The object this transform is part of (it lies inside it, at a fixed place).
  GameObject& GetGameObject() const {
    return *reinterpret_cast<GameObject*>(reinterpret_cast<char*>(const_cast<Transform*>(this)) - kOwnerOffset);
  }

  // Local pose.
  Vec3 LocalPosition() const { return localPosition; }
  Quat LocalRotation() const { return localRotation; }
  Vec3 LocalScale() const { return localScale; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  /// Local rotation as Euler degrees (see Quat::FromEuler for the order).
  Vec3 LocalEulerAngles() const { return localRotation.ToEuler(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::FromEuler(degrees)); }

  // World pose.
  Vec3 Position() const;
  void SetPosition(Vec3 p);
  Quat Rotation() const;
  void SetRotation(Quat q);
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::FromEuler(degrees)); }
  /// Scale along the object's axes in world space (exact without skew).
  Vec3 LossyScale() const;
  const Mat4& LocalToWorld() const;
  Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().TransformPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Hierarchy.
  Transform* Parent() const { return parent; }
  /// Re-parents; with worldPositionStays the world pose is kept, otherwise the
  /// local pose is kept. A null parent makes the object a scene root.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int ChildCount() const { return extras ? static_cast<int>(extras->children.size()) : 0; }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return extras ? extras->children : kNoChildren; }
  /// Child by slash-separated names ("Panel/Button"), or null.
  Transform* Find(std::string_view path) const;
  int SiblingIndex() const;
  bool IsChildOf(const Transform& ancestor) const;

  /// Set by observers (physics) that need to hear of moves that reach this
  /// transform through an ancestor.
  bool watched = false;

 private:
  friend class GameObject;
  void Changed();
  void MarkWorldDirty(bool direct);
  /// Leaves the parent's list of clean children (when it is dirtied otherwise,
  /// re-parented or destroyed).
  void Unlist();

  bool Listed() const { return extras && extras->listed; }
  TransformExtras& Extras() const {
    if (!extras) extras = new TransformExtras;
    return *extras;
  }
  static const std::ptrdiff_t kOwnerOffset;  // of the transform in its GameObject
  static inline const std::vector<Transform*> kNoChildren;

  // What a move reads and writes first (see GameObject's layout).
  mutable bool worldDirty = true;
  Vec3 localPosition{};
  Quat localRotation{};
  Vec3 localScale{1, 1, 1};

 public:
  // Where the observer's queue of moves (physics, see collision::MoveQueue)
  // holds this transform's latest move, so that deleting its object can clear
  // the moves; it fills the padding after the local pose.
  uint32_t pendingMove = 0;

 private:
  Transform* parent = nullptr;
  // Made on the first read of the world pose or with the first child, kept
  // while the transform lives: most of a stack's decorations never need one.
  // A clean transform has one, and so does every parent with clean children.
  mutable TransformExtras* extras = nullptr;
};

}  // namespace engine
