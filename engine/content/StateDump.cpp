#include "engine/content/StateDump.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"

namespace engine {

using nlohmann::json;

namespace {

// A float stored as double prints all the binary noise of the conversion; going
// through the float's shortest decimal form keeps 0.1f as 0.1.
json Number(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, f);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

json Vec(Vec3 v) { return json::array({Number(v.x), Number(v.y), Number(v.z)}); }

json PathOf(const Object* o) {
  if (!o) return nullptr;
  if (auto* go = dynamic_cast<const GameObject*>(o)) return go->Path();
  if (auto* c = dynamic_cast<const Component*>(o)) return c->GetGameObject().Path();
  return nullptr;
}

}  // namespace

json FieldToJson(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, float>) {
          return Number(v);
        } else if constexpr (std::is_same_v<V, int> || std::is_same_v<V, bool> ||
                             std::is_same_v<V, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<V, Vec3>) {
          return Vec(v);
        } else if constexpr (std::is_same_v<V, Color>) {
          return json::array({Number(v.r), Number(v.g), Number(v.b), Number(v.a)});
        } else if constexpr (std::is_same_v<V, Object*>) {
          return PathOf(v);
        } else if constexpr (std::is_same_v<V, TemplateRef>) {
          return v ? json(v.name) : json(nullptr);
        } else if constexpr (std::is_same_v<V, ObjectList>) {
          json out = json::array();
          for (Object* o : v) out.push_back(PathOf(o));
          return out;
        } else if constexpr (std::is_same_v<V, std::vector<TemplateRef>>) {
          json out = json::array();
          for (const TemplateRef& t : v) out.push_back(t ? json(t.name) : json(nullptr));
          return out;
        } else {
          static_assert(std::is_same_v<V, std::vector<MethodBinding>>);
          json out = json::array();
          for (const MethodBinding& b : v)
            out.push_back(
                {{"ref", PathOf(b.target.Get())}, {"method", b.method}, {"args", b.args}});
          return out;
        }
      },
      value);
}

json DumpFields(Component& component) {
  json out = json::object();
  const TypeInfo* type = TypeRegistry::Global().Find(component.TypeName());
  if (!type) return out;
  for (const FieldInfo& f : type->fields) {
    FieldValue v = f.get(component);
    // A JSON field is kept as text; the dump shows the structure itself.
    if (f.kind == FieldKind::Json) {
      out[f.name] = json::parse(std::get<std::string>(v), nullptr, /*allow_exceptions*/ false);
      if (out[f.name].is_discarded()) out[f.name] = std::get<std::string>(v);
    } else {
      out[f.name] = FieldToJson(v);
    }
  }
  return out;
}

json DumpObject(GameObject& object) {
  json children = json::array();
  for (Transform* c : object.GetTransform().Children())
    if (!c->GetGameObject().IsDestroyed()) children.push_back(c->GetGameObject().name);
  return {{"name", object.name},
          {"path", object.Path()},
          {"tag", object.Tag()},
          {"active", object.ActiveSelf()},
          {"position", Vec(object.GetTransform().Position())},
          {"children", children}};
}

}  // namespace engine
