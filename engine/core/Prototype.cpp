/*
 * Record walks a live tree depth first and keeps, for each object, its state and the component
 * fields that differ from a freshly created component; Build replays those nodes in the same order
 * into a scene. A parent precedes its children in the list, which lets Build find it by index. The
 * copy is left constructing, so it stays inactive until Lifecycle::FinishBuild clears that flag.
 */
#include "engine/core/Prototype.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

bool HoldsReferences(FieldKind k) {
  return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef ||
         k == FieldKind::ObjectRefList || k == FieldKind::ComponentRefList ||
         k == FieldKind::Bindings;
}

bool Same(const FieldValue& a, const FieldValue& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::vector<MethodBinding>>)
          return false;
        else
          return x == std::get<T>(b);
      },
      a);
}

// Compares with ==, so 0 and -0 count as the same and a NaN never matches.
bool SameBits(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

std::unique_ptr<Prototype> Prototype::Record(GameObject& root) {
  auto out = std::make_unique<Prototype>();
  std::vector<std::pair<GameObject*, int>> stack{{&root, -1}};
  while (!stack.empty()) {
    auto [go, parent] = stack.back();
    stack.pop_back();
    const Transform& t = go->GetTransform();
    Node node{go->name, go->Tag(), go->ActiveSelf(), t.LocalPosition(), t.LocalScale(), t.LocalRotation(), {}, parent};
    for (const std::unique_ptr<Component>& c : go->Components()) {
      if (c->IsDestroyed()) return nullptr;
      const TypeInfo* type = TypeRegistry::Global().Find(c->TypeName());
      if (!type || !type->create) return nullptr;
      // The baseline for the comparison below: a field still at its default is left out, as the
      // copy's own new component starts with it.
      const std::unique_ptr<Component> fresh = type->create();
      Part part{type, c->Enabled(), {}};
      for (const FieldInfo& field : type->fields) {
        if (HoldsReferences(field.kind)) return nullptr;
        FieldValue value = field.get(*c);
        // Keeps a pointer into the type's field list, so that list must outlive the prototype and
        // stay in place.
        if (!Same(value, field.get(*fresh))) part.values.emplace_back(&field, std::move(value));
      }
      node.parts.push_back(std::move(part));
    }
    const int index = static_cast<int>(out->nodes.size());
    out->nodes.push_back(std::move(node));
    const std::vector<Transform*>& children = t.Children();
    // Pushed in reverse so that the stack pops them in sibling order: children A and B give root,
    // A, A's subtree, B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(&(*it)->GetGameObject(), index);
  }
  return out;
}

GameObject* Prototype::Build(Scene& scene, Transform* parent) const {
  std::vector<GameObject*> made;
  made.reserve(nodes.size());
  for (const Node& node : nodes) {
    // A parent's node comes earlier, so made already holds its copy at that index; -1 puts the
    // root under the caller's parent.
    Transform* above = node.parent < 0 ? parent : &made[static_cast<size_t>(node.parent)]->GetTransform();
    GameObject* go = scene.CreateGameObject(node.name, above, /*constructing*/ true);
    made.push_back(go);
    if (go->Tag() != node.tag) go->SetTag(node.tag);
    if (!node.active) go->SetActive(false);
    Transform& t = go->GetTransform();
    if (!SameBits(node.position, t.LocalPosition())) t.SetLocalPosition(node.position);
    const Quat q = t.LocalRotation();
    if (q.x != node.rotation.x || q.y != node.rotation.y || q.z != node.rotation.z || q.w != node.rotation.w)
      t.SetLocalRotation(node.rotation);
    if (!SameBits(node.scale, t.LocalScale())) t.SetLocalScale(node.scale);
    for (const Part& part : node.parts) {
      Component* c = go->AddComponent(*part.type);
      if (!part.enabled) c->SetEnabled(false);
      for (const auto& [field, value] : part.values) field->set(*c, value);
    }
  }
  return made.empty() ? nullptr : made.front();
}

}  // namespace engine
