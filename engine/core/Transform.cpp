#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

void Transform::SetLocalPosition(Vec3 p) {
  localPosition = p;
  Changed();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation = q;
  Changed();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale = s;
  Changed();
}

void Transform::Changed() { MarkWorldDirty(true); }

void Transform::MarkWorldDirty(bool direct) {
  // A dirty transform's descendants are dirty too, so propagation can stop
  // there, after a direct change as well: nothing below changes or is told.
  // Below a clean one only the children listed clean need telling.
  bool wasDirty = worldDirty;
  worldDirty = true;
  if (direct || (watched && !wasDirty)) GetGameObject().NotifyMoved(direct);
  if (wasDirty) return;
  // Clean, so it has its extras.
  std::vector<Transform*>& clean = extras->cleanChildren;
  for (Transform* c : clean) {
    c->extras->listed = false;
    if (!c->worldDirty) c->MarkWorldDirty(false);
  }
  clean.clear();
}

void Transform::Unlist() {
  if (!Listed()) return;
  std::vector<Transform*>& list = parent->extras->cleanChildren;
  Transform* last = list.back();
  list[extras->listIndex] = last;
  last->extras->listIndex = extras->listIndex;
  list.pop_back();
  extras->listed = false;
}

const Mat4& Transform::LocalToWorld() const {
  if (worldDirty) {
    TransformExtras& x = Extras();
    Mat4 local = Mat4::TRS(localPosition, localRotation, localScale);
    if (parent) {
      x.world = parent->LocalToWorld() * local;
      // Clean now: the parent's next change must reach it.
      if (!x.listed) {
        std::vector<Transform*>& clean = parent->extras->cleanChildren;
        x.listed = true;
        x.listIndex = static_cast<uint32_t>(clean.size());
        clean.push_back(const_cast<Transform*>(this));
      }
    } else {
      x.world = local;
    }
    worldDirty = false;
  }
  return extras->world;
}

Vec3 Transform::Position() const {
  if (!parent) return localPosition;
  const Mat4& m = LocalToWorld();
  return {m.m[12], m.m[13], m.m[14]};
}

void Transform::SetPosition(Vec3 p) {
  if (!parent) {
    SetLocalPosition(p);
    return;
  }
  SetLocalPosition(parent->InverseTransformPoint(p));
}

Quat Transform::Rotation() const {
  return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quat q) {
  // Solves parent * local = q. With the parent turned 90 degrees about Y and q the same turn, the
  // local rotation comes out as identity.
  SetLocalRotation(parent ? parent->Rotation().Inverse() * q : q);
}

Vec3 Transform::LossyScale() const {
  const Mat4& m = LocalToWorld();
  // The length of a matrix column, which carries no sign: a root with local scale (-2, 1, 1) reads
  // as (2, 1, 1).
  auto len = [&](int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
  };
  return {len(0), len(1), len(2)};
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  return LocalToWorld().Inverse().TransformPoint(p);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent) return;
  for (Transform* t = newParent; t; t = t->parent)
    if (t == this) return;  // would make a cycle
  // The world pose to keep, read only when it is kept: a new object put
  // under its parent then never builds a world matrix.
  Vec3 pos, scale;
  Quat rot;
  if (worldPositionStays) {
    pos = Position();
    rot = Rotation();
    scale = LossyScale();
  }
  Unlist();
  if (parent) {
    auto& sib = parent->extras->children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent = newParent;
  if (parent) parent->Extras().children.push_back(this);
  if (worldPositionStays) {
    if (parent) {
      localPosition = parent->InverseTransformPoint(pos);
      localRotation = parent->Rotation().Inverse() * rot;
      Vec3 ps = parent->LossyScale();
      localScale = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                    ps.z != 0 ? scale.z / ps.z : 0};
    } else {
      localPosition = pos;
      localRotation = rot;
      localScale = scale;
    }
  }
  // Re-parenting always counts as a direct change, even where the local pose stays.
  MarkWorldDirty(true);
  // Last: activation callbacks it runs must see the new pose.
  GetGameObject().HierarchyChanged();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return extras->children[index];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->Children())
      if (!c->GetGameObject().IsDestroyed() && c->GetGameObject().name == part) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

int Transform::SiblingIndex() const {
  if (!parent) return 0;
  auto& sib = parent->extras->children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent)
    if (t == &ancestor) return true;
  return false;
}

}  // namespace engine
