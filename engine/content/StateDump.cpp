/*
 * Turns live objects and components into JSON, either as whole dumps or one field at a time.
 * Component values are fetched through their FieldInfo and converted by FieldToJson. References to
 * objects are written as paths rather than nested dumps, so objects that refer to each other
 * cannot cause endless recursion. ReadField and CheckFieldName recognise the same names, one to
 * fetch a value from an object and the other to explain a bad name without needing an object, so
 * the two must change together.
 */
#include "engine/content/StateDump.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/FloatText.h"
#include "engine/core/GameObject.h"

namespace engine {

using nlohmann::json;

namespace {

// A float stored as double prints all the binary noise of the conversion; going
// through the float's shortest decimal form keeps 0.1f as 0.1.
json Number(float f) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(f)) return nullptr;
  // Widening 0.1f directly would print 0.10000000149011612; parsing its shortest text "0.1" gives
  // the double that prints as 0.1.
  return std::strtod(ShortestFloatText(f).c_str(), nullptr);
}

json Vec(Vec3 v) { return json::array({Number(v.x), Number(v.y), Number(v.z)}); }

json PathOf(const Object* o) {
  if (!o) return nullptr;
  if (auto* go = dynamic_cast<const GameObject*>(o)) return go->Path();
  // A component is shown by its owner's path, so the dump does not tell it apart from a reference
  // to the object itself.
  if (auto* c = dynamic_cast<const Component*>(o)) return c->GetGameObject().Path();
  return nullptr;
}

json FieldJson(Component& component, const FieldInfo& f) {
  FieldValue v = f.get(component);
  // A JSON field is kept as text; the dump shows the structure itself.
  if (f.kind == FieldKind::Json) {
    // With exceptions off, bad text yields a discarded value instead of throwing, and the raw text
    // is then dumped as a string.
    json parsed = json::parse(std::get<std::string>(v), nullptr, /*allow_exceptions*/ false);
    return parsed.is_discarded() ? json(std::get<std::string>(v)) : parsed;
  }
  return FieldToJson(v);
}

// These lists mirror the names that ReadField answers for Transform and GameObject; a name added
// there belongs here too.
constexpr std::string_view kTransformFields[] = {"localPosition", "localRotation", "localScale",
                                                 "position"};
constexpr std::string_view kObjectFields[] = {"active", "activeInHierarchy", "tag"};

template <size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

const FieldInfo* FindFieldOrReadout(const TypeInfo& type, std::string_view name) {
  // A field takes precedence over a readout of the same name. The pointer refers to the type's own
  // storage, so `type` must outlive it.
  if (const FieldInfo* f = type.FindField(name)) return f;
  for (const FieldInfo& r : type.readouts)
    if (r.name == name) return &r;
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
          // A ref that tests false becomes null, which sets it apart from a named template.
          return v ? json(v.name) : json(nullptr);
        } else if constexpr (std::is_same_v<V, ObjectList>) {
          json out = json::array();
          // Null entries stay in the array as null, so indices match those of the original list.
          for (Object* o : v) out.push_back(PathOf(o));
          return out;
        } else if constexpr (std::is_same_v<V, std::vector<TemplateRef>>) {
          json out = json::array();
          for (const TemplateRef& t : v) out.push_back(t ? json(t.name) : json(nullptr));
          return out;
        } else {
          // If FieldValue gains another alternative, this stops the build until the new type has a
          // branch of its own.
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
  // An unregistered component type dumps as an empty object, not as null or an error.
  if (!type) return out;
  for (const FieldInfo& f : type->fields) out[f.name] = FieldJson(component, f);
  for (const FieldInfo& f : type->readouts) out[f.name] = FieldJson(component, f);
  return out;
}

json DumpObject(GameObject& object) {
  json children = json::array();
  // Children appear by name only, which keeps the dump one level deep. Destroyed ones can still be
  // in the list, so they are filtered out.
  for (Transform* c : object.GetTransform().Children())
    if (!c->GetGameObject().IsDestroyed()) children.push_back(c->GetGameObject().name);
  return {{"name", object.name},
          {"path", object.Path()},
          {"tag", object.Tag()},
          {"active", object.ActiveSelf()},
          {"position", Vec(object.GetTransform().Position())},
          {"children", children}};
}

json DumpObjectInDetail(GameObject& object) {
  // Starts from the short dump, whose "position" is the counterpart of the local values added
  // below.
  json out = DumpObject(object);
  const Transform& t = object.GetTransform();
  out["activeInHierarchy"] = object.ActiveInHierarchy();
  out["localPosition"] = Vec(t.LocalPosition());
  out["localRotation"] = Vec(t.LocalEulerAngles());
  out["localScale"] = Vec(t.LocalScale());
  json components = json::array();
  for (const auto& c : object.Components())
    if (!c->IsDestroyed())
      components.push_back({{"type", c->TypeName()}, {"enabled", c->Enabled()}, {"fields", DumpFields(*c)}});
  out["components"] = components;
  return out;
}

// nullopt means there is no such value to read, whereas a JSON null is a real answer, such as a
// reference that points at nothing.
std::optional<json> ReadField(GameObject& object, std::string_view type, std::string_view field) {
  const Transform& t = object.GetTransform();
  if (type == "Transform") {
    if (field == "localPosition") return Vec(t.LocalPosition());
    if (field == "localRotation") return Vec(t.LocalEulerAngles());
    if (field == "localScale") return Vec(t.LocalScale());
    if (field == "position") return Vec(t.Position());
    return std::nullopt;
  }
  if (type == "GameObject") {
    if (field == "active") return json(object.ActiveSelf());
    if (field == "activeInHierarchy") return json(object.ActiveInHierarchy());
    if (field == "tag") return json(object.Tag());
    return std::nullopt;
  }
  Component* c = object.GetComponentByTypeName(type);
  const TypeInfo* info = TypeRegistry::Global().Find(type);
  // Both are needed: the component holds the value and the type info knows how to fetch it.
  if (!c || !info) return std::nullopt;
  // Answered ahead of the field lookup because it comes from the component itself; the detailed
  // dump likewise puts it beside "fields", not inside.
  if (field == "enabled") return json(c->Enabled());
  const FieldInfo* f = FindFieldOrReadout(*info, field);
  if (!f) return std::nullopt;
  return FieldJson(*c, *f);
}

// An empty result means the name is valid. Otherwise the text explains the problem:
// "Transform.scale" gets the list of names Transform does have.
std::string CheckFieldName(std::string_view type, std::string_view field) {
  const std::string name = std::string(type) + "." + std::string(field);
  if (type == "Transform")
    return OneOf(field, kTransformFields) ? "" : name + ": Transform has localPosition, localRotation, localScale, position";
  if (type == "GameObject")
    return OneOf(field, kObjectFields) ? "" : name + ": GameObject has active, activeInHierarchy, tag";
  const TypeInfo* info = TypeRegistry::Global().Find(type);
  if (!info) return "unknown component " + std::string(type);
  // A valid name does not promise a value, since ReadField still gives nullopt when the object
  // lacks that component.
  if (field == "enabled" || FindFieldOrReadout(*info, field)) return {};
  return std::string(type) + " has no field " + std::string(field);
}

}  // namespace engine
