/*
 * Builds GameObject trees from scene and template JSON in two phases. The first walks the nodes
 * recursively, creating objects and components, setting plain fields at once and queueing
 * references; nested templates go through the same walk under a file scope of their own. Finish is
 * the second phase: it resolves the queued references against the built tree, then either leaves
 * the objects in place or aborts them all. Mistakes are collected instead of ending the walk, and
 * a single one makes Finish fail. Both phases share the built roots, pending fields, scopes and
 * errors, so Finish has to come after the Build calls.
 */
#include "engine/content/TreeBuilder.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/content/ContentFile.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/JsonValues.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

using nlohmann::json;

namespace {

// "template" is absent because BuildNode hands a node with that key to BuildTemplateNode before
// this set is consulted.
const std::set<std::string, std::less<>> kNodeKeys = {
    "name", "tag", "active", "position", "rotation", "scale", "components", "children"};
// A template node may also rename, re-tag, move and re-configure the template.
const std::set<std::string, std::less<>> kTemplateNodeKeys = {
    "template", "name", "tag", "active", "position", "rotation", "scale", "components", "children"};

// Objects nested deeper than this (counting through templates) are refused:
// content needs fewer than ten, and each level costs the builder stack.
constexpr int kMaxNodeDepth = 64;
// The largest scene builds a few thousand objects and the score stage, the
// widest object, has about 400 children; these leave room for content to grow
// while a file of millions of objects is refused before it takes the memory.
constexpr size_t kMaxChildren = 4096;
// Needed beside kMaxChildren because templates multiply: 4096 children that each use a template
// with 4096 children would come to over 16 million objects.
constexpr size_t kMaxObjectsPerBuild = 65536;
// Transforms beyond these are no place a level can use, and physics leaves
// colliders past 1e6 units out.
constexpr double kMaxPosition = 1e6;
constexpr double kMaxScale = 1e4;
constexpr double kMaxRotation = 1e6;  // degrees
// Float and vector fields: see JsonValues::kMaxNumber.
constexpr const char* kOutOfRange = "must lie between -1e6 and 1e6";
constexpr const char* kChannelRange = "colour channels lie between 0 and 1";

// Kinds whose value waits in pending until Finish. A new reference kind has to be added here too,
// or SetField would reach its default case and return without setting or reporting anything.
bool IsRefKind(FieldKind k) {
  return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef ||
         k == FieldKind::ObjectRefList || k == FieldKind::ComponentRefList ||
         k == FieldKind::Bindings;
}

// n counts from zero over live components of the type and drops only on a type match: with n = 1
// the first match compares 1 and is passed over, the second compares 0 and is returned. Null means
// there are too few.
Component* NthComponent(GameObject& go, std::string_view type, int n) {
  for (auto& c : go.Components())
    if (!c->IsDestroyed() && type == c->TypeName() && n-- == 0) return c.get();
  return nullptr;
}

// Looks a path up from a set of roots: "/Canvas/Help" gives head "Canvas" and rest "Help", and a
// path naming only a root passes Find an empty rest.
GameObject* FindUnder(const std::vector<GameObject*>& roots, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (head.empty()) return nullptr;
  for (GameObject* r : roots) {
    if (r->IsDestroyed() || r->name != head) continue;
    // Roots may share a name, so one that lacks the rest of the path does not end the search.
    if (Transform* t = r->GetTransform().Find(rest)) return &t->GetGameObject();
  }
  return nullptr;
}

}  // namespace

// validating marks a content check: template roots must then carry a "name", and a "/" reference
// that finds no object is let through instead of failing the build.
TreeBuilder::TreeBuilder(const ContentLibrary& library, Scene& scene, bool validating)
    : library(library), scene(scene), validating(validating) {}

void TreeBuilder::AddError(std::string line) {
  // A template used many times with one mistake reports it once.
  if (seenErrors.insert(line).second) errors.push_back(std::move(line));
}

void TreeBuilder::Error(const FileScope& scope, const std::string& where,
                        const std::string& message) {
  AddError(scope.file->shown + ": " + (where.empty() ? "/" : where) + ": " + message);
}

std::string TreeBuilder::ChildPath(const FileScope& scope, const std::string& parentPath,
                                   const std::string& name) const {
  // Scene objects are named as references name them ("/Canvas/Help"); template
  // objects from the template's root ("ConeStack/Cone").
  if (scope.isScene || !parentPath.empty()) return parentPath + "/" + name;
  return name;
}

// No file uses this template here, so from is null and problems are reported against the template
// itself. Only the root goes into built; its descendants are reached through it.
GameObject* TreeBuilder::BuildTemplate(const std::string& name, Transform* parent) {
  GameObject* go = Instantiate(name, parent, nullptr, name);
  if (go) built.push_back(go);
  return go;
}

// A scene file's scope never gets a root object, which is how Resolve knows to search sceneRoots
// for its relative paths. Top-level nodes have an empty parent path and so show as "/Name".
void TreeBuilder::BuildScene(const ContentFile& file) {
  FileScope& scope = scopes.emplace_back(FileScope{&file, nullptr, true});
  const json& doc = file.doc;
  if (!doc.is_object()) {
    Error(scope, "/", "a scene file holds one node, got " + JsonValues::Describe(doc));
    return;
  }
  for (auto& item : doc.items())
    if (item.key() != "name" && item.key() != "children")
      Error(scope, "/",
            "unknown key " + JsonValues::Quoted(item.key()) + " (a scene's node has only name and children)");
  auto children = doc.find("children");
  if (children == doc.end()) return;
  if (!children->is_array()) {
    Error(scope, "/", "\"children\" must be an array, got " + JsonValues::Describe(*children));
    return;
  }
  for (const json& child : *children) {
    GameObject* go = BuildNode(child, scope, nullptr, "", false, "GameObject");
    if (!go) continue;
    built.push_back(go);
    sceneRoots.push_back(go);
  }
}

// Expands one template file under parent. from is the scope of the node that uses it and where is
// that node's path, so a bad name is reported at the place of use. Returns null after reporting.
GameObject* TreeBuilder::Instantiate(const std::string& name, Transform* parent,
                                     const FileScope* from, const std::string& where) {
  auto report = [&](const std::string& message) {
    if (from)
      Error(*from, where, message);
    else
      AddError("templates/" + name + ".json: " + name + ": " + message);
  };
  // The stack holds only the templates being expanded right now, so using one twice side by side
  // is fine, while A using B using A is caught and reported as "A -> B -> A".
  if (std::find(templateStack.begin(), templateStack.end(), name) != templateStack.end()) {
    std::string chain;
    for (auto& t : templateStack) chain += t + " -> ";
    report("cyclic template: " + chain + name);
    return nullptr;
  }
  const ContentFile* file = library.LoadTemplate(name);
  if (!file) {
    report("missing template " + JsonValues::Quoted(name));
    return nullptr;
  }
  if (!file->error.empty()) {
    AddError(file->shown + ": " + name + ": " + file->error);
    if (from) Error(*from, where, "template " + JsonValues::Quoted(name) + " cannot be used");
    return nullptr;
  }
  // This reference, and the address each PendingField keeps, stay in use while nested templates
  // append more scopes, so the container must not move its elements.
  FileScope& scope = scopes.emplace_back(FileScope{file, nullptr, false});
  templateStack.push_back(name);
  GameObject* go = BuildNode(file->doc, scope, parent, "", true, name);
  templateStack.pop_back();
  return go;
}

// Builds one node and all below it, returning null when the node itself is refused. A refused
// child leaves its parent in place, since the logged error makes Finish abort the whole build
// anyway. fileRoot marks the top node of a template file, whose object becomes scope.root.
GameObject* TreeBuilder::BuildNode(const json& node, FileScope& scope, Transform* parent,
                                   const std::string& parentPath, bool fileRoot,
                                   const std::string& defaultName) {
  if (!node.is_object()) {
    Error(scope, ChildPath(scope, parentPath, "?"),
          "a node must be an object, got " + JsonValues::Describe(node));
    return nullptr;
  }
  // A template node uses up two levels, one for itself and one for the root node of the template
  // it expands.
  if (depth >= kMaxNodeDepth) {
    Error(scope, ChildPath(scope, parentPath, "?"),
          "objects nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");
    return nullptr;
  }
  struct Deeper {
    int& d;
    explicit Deeper(int& d) : d(++d) {}
    ~Deeper() { --d; }
  } deeper(depth);
  // defaultName is passed on only for a file's root; an empty string tells BuildTemplateNode that
  // the node is an ordinary child.
  if (node.contains("template"))
    return BuildTemplateNode(node, scope, parent, parentPath, fileRoot ? defaultName : "");

  // The name is settled before most checks because where, which their messages carry, is built
  // from it. A "name" of the wrong type falls back to the default and is then reported.
  std::string name = defaultName;
  auto nameIt = node.find("name");
  if (nameIt != node.end() && nameIt->is_string()) name = nameIt->get<std::string>();
  const std::string where = ChildPath(scope, parentPath, name);
  if (nameIt != node.end() && !nameIt->is_string())
    Error(scope, where, "\"name\" must be a string, got " + JsonValues::Describe(*nameIt));
  // The content check asks every template to name its root; a build without
  // it (a test's scratch template) takes the template's name.
  if (validating && fileRoot && !scope.isScene && nameIt == node.end())
    Error(scope, where, "a template's root needs a \"name\"");
  CheckName(name, "name", scope, where);
  for (auto& item : node.items())
    if (!kNodeKeys.contains(item.key())) Error(scope, where, "unknown key " + JsonValues::Quoted(item.key()));
  // Counted here and not in BuildTemplateNode, so a template's root counts once, at the plain node
  // that creates it.
  if (!CountObject(scope, where)) return nullptr;

  GameObject* go = scene.CreateGameObject(name, parent, /*constructing*/ true);
  if (fileRoot) scope.root = go;
  ApplyNodeKeys(node, *go, scope, where);
  if (auto it = node.find("components"); it != node.end())
    AddComponents(*it, *go, scope, where, false);
  if (auto it = node.find("children"); it != node.end())
    BuildChildren(*it, scope, go->GetTransform(), where);
  return go;
}

// Builds the named template first and then lays this node's keys over it, so what is written here
// wins. rootName is non-empty only when the node is the root of a template file.
GameObject* TreeBuilder::BuildTemplateNode(const json& node, FileScope& scope, Transform* parent,
                                           const std::string& parentPath,
                                           const std::string& rootName) {
  const json& t = node["template"];
  auto nameIt = node.find("name");
  const bool named = nameIt != node.end() && nameIt->is_string();
  // An unnamed template root of a file takes the file's template name, so a
  // variant (BigCone over Cone) is still called BigCone.
  std::string shown = named ? nameIt->get<std::string>() : rootName;
  if (shown.empty()) shown = t.is_string() ? t.get<std::string>() : "?";
  const std::string where = ChildPath(scope, parentPath, shown);
  if (!t.is_string() || t.get<std::string>().empty()) {
    Error(scope, where, "\"template\" must be a template name, got " + JsonValues::Describe(t));
    return nullptr;
  }
  if (nameIt != node.end() && !nameIt->is_string())
    Error(scope, where, "\"name\" must be a string, got " + JsonValues::Describe(*nameIt));
  if (named) CheckName(shown, "name", scope, where);
  for (auto& item : node.items())
    if (!kTemplateNodeKeys.contains(item.key()))
      Error(scope, where, "unknown key " + JsonValues::Quoted(item.key()));

  GameObject* go = Instantiate(t.get<std::string>(), parent, &scope, where);
  if (!go) return nullptr;
  // Keys beside "template" are written in this file, so their references start
  // at this file's root, not the template's.
  if (!rootName.empty()) scope.root = go;
  // A child without a "name" keeps the name the template gave its root.
  if (named || !rootName.empty()) go->name = shown;
  ApplyNodeKeys(node, *go, scope, where);
  if (auto it = node.find("components"); it != node.end())
    AddComponents(*it, *go, scope, where, true);
  if (auto it = node.find("children"); it != node.end())
    BuildChildren(*it, scope, go->GetTransform(), where);
  return go;
}

// An oversized list is refused before any child is built. BuildNode's results are dropped because
// the children hang from parent, and built lists only roots.
void TreeBuilder::BuildChildren(const json& list, FileScope& scope, Transform& parent,
                                const std::string& where) {
  if (!list.is_array()) {
    Error(scope, where, "\"children\" must be an array, got " + JsonValues::Describe(list));
    return;
  }
  if (list.size() > kMaxChildren) {
    Error(scope, where,
          std::to_string(list.size()) + " children, more than the " + std::to_string(kMaxChildren) +
              " one object may have");
    return;
  }
  for (const json& child : list) BuildNode(child, scope, &parent, where, false, "GameObject");
}

// objects runs over the whole build, across nested templates. Object 65536 still passes, 65537 is
// reported, and later ones are refused silently so they don't flood the error list.
bool TreeBuilder::CountObject(const FileScope& scope, const std::string& where) {
  if (++objects <= kMaxObjectsPerBuild) return true;
  if (objects == kMaxObjectsPerBuild + 1)
    Error(scope, where, "more than " + std::to_string(kMaxObjectsPerBuild) + " objects in one build");
  return false;
}

void TreeBuilder::CheckName(const std::string& name, const char* key, const FileScope& scope,
                            const std::string& where) {
  if (JsonValues::HasControlCharacter(name))
    Error(scope, where, JsonValues::Quoted(key) + " holds a control character");
}

// Only keys that are present change anything, so beside a template an absent "position" keeps the
// template's. The callers handle "name", "components" and "children" themselves.
void TreeBuilder::ApplyNodeKeys(const json& node, GameObject& go, const FileScope& scope,
                                const std::string& where) {
  if (auto it = node.find("tag"); it != node.end()) {
    if (it->is_string()) {
      go.SetTag(it->get<std::string>());
      CheckName(go.Tag(), "tag", scope, where);
    } else
      Error(scope, where, "\"tag\" must be a string, got " + JsonValues::Describe(*it));
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean())
      go.SetActive(it->get<bool>());
    else
      Error(scope, where, "\"active\" must be true or false, got " + JsonValues::Describe(*it));
  }
  Transform& tr = go.GetTransform();
  Vec3 v;
  if (auto it = node.find("position"); it != node.end()) {
    // ReadVec3 must come first, as WithinRange would throw on ["a", 0, 0]. v is used only once
    // both tests pass, so sharing it between the keys carries nothing over.
    if (!JsonValues::ReadVec3(*it, v))
      Error(scope, where, "\"position\" must be [x, y, z]");
    else if (!JsonValues::WithinRange(*it, kMaxPosition))
      Error(scope, where, "\"position\" must lie between -1e6 and 1e6");
    else
      tr.SetLocalPosition(v);
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    if (!JsonValues::ReadVec3(*it, v))
      Error(scope, where, "\"rotation\" must be Euler degrees [x, y, z]");
    else if (!JsonValues::WithinRange(*it, kMaxRotation))
      Error(scope, where, "\"rotation\" must lie between -1e6 and 1e6");
    else
      tr.SetLocalEulerAngles(v);
  }
  if (auto it = node.find("scale"); it != node.end()) {
    if (!JsonValues::ReadVec3(*it, v))
      Error(scope, where, "\"scale\" must be [x, y, z]");
    else if (!JsonValues::WithinRange(*it, kMaxScale))
      Error(scope, where, "\"scale\" must lie between -1e4 and 1e4");
    else
      tr.SetLocalScale(v);
  }
}

// matchExisting is true only beside a template. Otherwise an entry always adds a component, so two
// entries of one type give two components.
void TreeBuilder::AddComponents(const json& list, GameObject& go, const FileScope& scope,
                                const std::string& where, bool matchExisting) {
  if (!list.is_array()) {
    Error(scope, where, "\"components\" must be an array, got " + JsonValues::Describe(list));
    return;
  }
  // Overrides beside a template: the n-th entry of a type sets the template's
  // n-th component of that type; past those, components are added.
  std::map<std::string, int, std::less<>> seen;
  for (const json& entry : list) {
    if (!entry.is_object()) {
      Error(scope, where, "a component must be an object, got " + JsonValues::Describe(entry));
      continue;
    }
    auto typeIt = entry.find("type");
    if (typeIt == entry.end() || !typeIt->is_string()) {
      Error(scope, where, "a component needs a \"type\" name");
      continue;
    }
    const std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Global().Find(typeName);
    if (!type || !type->create) {
      Error(scope, where, "unknown component type " + JsonValues::Quoted(typeName));
      continue;
    }
    // With one Light in the template and two entries here, the first asks for n = 0 and sets up
    // the template's, and the second asks for n = 1, finds none and adds one. seen advances then
    // too, so a third entry does not match the added one again.
    Component* c = matchExisting ? NthComponent(go, typeName, seen[typeName]++) : nullptr;
    if (!c) c = go.AddComponent(*type);
    // A bad key or value is reported and the loop goes on, so the rest of the entry is still
    // checked. "enabled" is taken before the field lookup, so a registered field of that name
    // would not be reached.
    for (auto& item : entry.items()) {
      const std::string& key = item.key();
      if (key == "type") continue;
      if (key == "enabled") {
        if (item.value().is_boolean())
          c->SetEnabled(item.value().get<bool>());
        else
          Error(scope, where,
                typeName + ".enabled: expected true or false, got " + JsonValues::Describe(item.value()));
        continue;
      }
      const FieldInfo* field = type->FindField(key);
      if (!field) {
        Error(scope, where, "unknown field " + JsonValues::Quoted(key) + " for " + typeName);
        continue;
      }
      SetField(*type, *field, item.value(), *c, scope, where);
    }
  }
}

// null gives a reference with an empty name. Otherwise the object must hold "template" and nothing
// else, and the library must know the name; nothing is built here.
bool TreeBuilder::ReadTemplateRef(const json& v, TemplateRef& out, std::string& err) const {
  out = {};
  if (v.is_null()) return true;
  auto it = v.is_object() ? v.find("template") : v.end();
  if (!v.is_object() || v.size() != 1 || it == v.end() || !it->is_string()) {
    err = "expected {\"template\": \"Name\"}, got " + JsonValues::Describe(v);
    return false;
  }
  out.name = it->get<std::string>();
  if (!library.HasTemplate(out.name)) {
    err = "missing template " + JsonValues::Quoted(out.name);
    return false;
  }
  return true;
}

// Checks the shape only; the path is looked up in Finish, once the objects exist. For object
// references allowComponent is false and a "component" key is refused like an unknown one.
bool TreeBuilder::ReadRef(const json& v, bool allowComponent, RefSpec& out,
                          std::string& err) const {
  out = {};
  if (v.is_null()) {
    out.null = true;
    return true;
  }
  const char* shape =
      allowComponent
          ? "expected {\"ref\": \"path\"} or {\"ref\": \"path\", \"component\": \"Type\"}"
          : "expected {\"ref\": \"path\"}";
  if (!v.is_object()) {
    err = std::string(shape) + ", got " + JsonValues::Describe(v);
    return false;
  }
  for (auto& item : v.items()) {
    if (item.key() == "ref" && item.value().is_string()) {
      out.path = item.value().get<std::string>();
    } else if (allowComponent && item.key() == "component" && item.value().is_string()) {
      out.component = item.value().get<std::string>();
    } else {
      err = shape;
      return false;
    }
  }
  // Catches a missing "ref" as well as an empty one. Resolve reads the path's first character and
  // depends on this.
  if (out.path.empty()) {
    err = shape;
    return false;
  }
  return true;
}

// Splits one binding into the target's path in ref and the call in out. Type, method and argument
// count are checked now against the registry; whether the target has such a component is known
// only in Finish.
bool TreeBuilder::ReadBinding(const json& v, RefSpec& ref, MethodBinding& out,
                              std::string& err) const {
  const char* shape = "expected {\"ref\": \"path\", \"method\": \"Type.Method\", \"args\": [..]}";
  ref = {};
  out = {};
  if (!v.is_object()) {
    err = std::string(shape) + ", got " + JsonValues::Describe(v);
    return false;
  }
  for (auto& item : v.items()) {
    const json& val = item.value();
    if (item.key() == "ref" && val.is_string()) {
      ref.path = val.get<std::string>();
    } else if (item.key() == "method" && val.is_string()) {
      out.method = val.get<std::string>();
    } else if (item.key() == "args" && val.is_array()) {
      for (const json& a : val) {
        std::string text;
        if (!JsonValues::ArgText(a, text)) {
          err = "method arguments must be strings, booleans or numbers within the float range";
          return false;
        }
        out.args.push_back(std::move(text));
      }
    } else {
      err = shape;
      return false;
    }
  }
  if (ref.path.empty() || out.method.empty()) {
    err = shape;
    return false;
  }
  size_t dot = out.method.find('.');
  // "Door.Open" looks up type Door and then method Open. Without a dot type stays null, so the
  // substr below is not evaluated with npos.
  const TypeInfo* type =
      dot == std::string::npos ? nullptr : TypeRegistry::Global().Find(out.method.substr(0, dot));
  const MethodInfo* method = type ? type->FindMethod(out.method.substr(dot + 1)) : nullptr;
  if (!method) {
    err = "unknown method " + JsonValues::Quoted(out.method) + " (expected a registered Type.Method)";
    return false;
  }
  if (static_cast<int>(out.args.size()) != method->arity) {
    err = out.method + " takes " + std::to_string(method->arity) + " argument(s), got " +
          std::to_string(out.args.size());
    return false;
  }
  return true;
}

// Checks one JSON value against its field's kind and sets it at once, except for references, which
// are queued. When a check fails, the error is logged and the field keeps the value it had.
void TreeBuilder::SetField(const TypeInfo& type, const FieldInfo& field, const json& v,
                           Component& c, const FileScope& scope, const std::string& where) {
  const std::string prefix = type.name + "." + field.name + ": ";
  auto fail = [&](const std::string& message) { Error(scope, where, prefix + message); };
  auto expected = [&](const char* what) {
    fail(std::string("expected ") + what + ", got " + JsonValues::Describe(v));
  };

  if (IsRefKind(field.kind)) {
    const bool single = field.kind == FieldKind::ObjectRef || field.kind == FieldKind::ComponentRef;
    if (single && v.is_null() && !field.optional)
      return fail("needs a reference (null is allowed only where the component does without one)");
    // Set once the whole build exists (Finish), so references may point ahead.
    PendingField p{&c, &field, {}, {}, &scope, where};
    std::string err;
    const bool list = field.kind != FieldKind::ObjectRef && field.kind != FieldKind::ComponentRef;
    if (list && !v.is_array()) return expected("an array");
    const bool component =
        field.kind == FieldKind::ComponentRef || field.kind == FieldKind::ComponentRefList;
    // For bindings, refs and bindings grow together, so index i means the same entry in both. If
    // one entry fails, p is dropped and nothing is queued for the field.
    auto readOne = [&](const json& e) {
      RefSpec ref;
      if (field.kind == FieldKind::Bindings) {
        MethodBinding b;
        if (!ReadBinding(e, ref, b, err)) return false;
        p.bindings.push_back(std::move(b));
      } else if (!ReadRef(e, component, ref, err)) {
        return false;
      }
      p.refs.push_back(std::move(ref));
      return true;
    };
    if (list) {
      for (const json& e : v)
        if (!readOne(e)) return fail(err);
    } else if (!readOne(v)) {
      return fail(err);
    }
    pending.push_back(std::move(p));
    return;
  }

  FieldValue value;
  switch (field.kind) {
    case FieldKind::Int: {
      int i;
      if (!JsonValues::ReadInt(v, i)) return expected("an integer");
      value = i;
      break;
    }
    case FieldKind::Float: {
      if (!v.is_number()) return expected("a number");
      // Tested on the double before it is narrowed, since a value such as 1e300 does not fit a
      // float.
      if (!JsonValues::WithinRange(v)) return fail(kOutOfRange);
      value = v.get<float>();
      break;
    }
    case FieldKind::Bool:
      if (!v.is_boolean()) return expected("true or false");
      value = v.get<bool>();
      break;
    case FieldKind::String:
      if (!v.is_string()) return expected("a string");
      value = v.get<std::string>();
      if (const std::string& name = std::get<std::string>(value);
          !field.contentFolder.empty() && !name.empty() &&
          !library.FindFile(field.contentFolder + "/" + name + ".json"))
        return fail("no such file " + field.contentFolder + "/" + name + ".json");
      break;
    case FieldKind::Vec2: {
      float f[2];
      if (!JsonValues::ReadFloats(v, f, 2, 2)) return expected("[x, y]");
      if (!JsonValues::WithinRange(v)) return fail(kOutOfRange);
      value = Vec3{f[0], f[1], 0};
      break;
    }
    case FieldKind::Vec3: {
      Vec3 out;
      if (!JsonValues::ReadVec3(v, out)) return expected("[x, y, z]");
      if (!JsonValues::WithinRange(v)) return fail(kOutOfRange);
      value = out;
      break;
    }
    case FieldKind::Color: {
      Color out;
      if (!JsonValues::ReadColor(v, out)) return expected("[r, g, b] or [r, g, b, a]");
      if (!JsonValues::WithinRange(v, 0, 1)) return fail(kChannelRange);
      value = out;
      break;
    }
    case FieldKind::Template: {
      TemplateRef ref;
      std::string err;
      if (!ReadTemplateRef(v, ref, err)) return fail(err);
      value = std::move(ref);
      break;
    }
    case FieldKind::TemplateList: {
      if (!v.is_array()) return expected("an array");
      std::vector<TemplateRef> out;
      for (const json& e : v) {
        TemplateRef ref;
        std::string err;
        if (!ReadTemplateRef(e, ref, err)) return fail(err);
        out.push_back(std::move(ref));
      }
      value = std::move(out);
      break;
    }
    case FieldKind::Json:
      // The component reads its own structure; it gets the value as compact text.
      value = v.dump();
      break;
    default:
      return;  // reference kinds are handled above
  }
  // The field's own check sees the converted value and returns a reason for refusing it, or an
  // empty string. It runs before set so that a refused value does not reach the component.
  if (field.check) {
    if (std::string why = field.check(value); !why.empty()) return fail(why);
  }
  field.set(c, value);
}

// Turns a path into an object: "/Canvas/Help" is searched from scene roots, "." is the file's
// root, and "./Cone" or "Cone" starts below that root. A null result is a valid answer when
// ref.null is set; otherwise err says why, and skipped tells the caller to let it pass.
GameObject* TreeBuilder::Resolve(const RefSpec& ref, const FileScope& scope, Engine& engine,
                                 std::string& err, bool& skipped) const {
  skipped = false;
  if (ref.null) return nullptr;
  std::string_view path = ref.path;
  const std::string bad = "bad reference " + JsonValues::Quoted(ref.path) + ": ";
  if (path.front() == '/') {
    // The scene being built first (its objects are not live yet), then the
    // live scenes. A scene being loaded sees only itself and the persistent
    // scene: the active scene it replaces is about to go.
    GameObject* go = FindUnder(scene.Roots(), path);
    if (!go && !validating) {
      bool live = &scene == &engine.scenes.Active() || &scene == &engine.scenes.Persistent();
      go = live ? engine.scenes.FindByPath(path)
                : FindUnder(engine.scenes.Persistent().Roots(), path);
    }
    if (!go) {
      // A content check does not search the live scenes, so a miss here may be a good path into
      // another scene. Relative paths stay inside the file's own tree and still fail.
      skipped = validating;
      err = bad + "no such object";
    }
    return go;
  }
  if (path == "." || path == "./") {
    if (!scope.root) err = bad + "a scene file has no root object";
    return scope.root;
  }
  if (path.starts_with("./")) path.remove_prefix(2);
  GameObject* go = nullptr;
  // Without a root the scope is a scene file, and the path's first part names one of its top-level
  // objects.
  if (scope.root) {
    Transform* t = path.empty() ? nullptr : scope.root->GetTransform().Find(path);
    go = t ? &t->GetGameObject() : nullptr;
  } else {
    go = FindUnder(sceneRoots, path);
  }
  if (!go) err = bad + "no object at that path in " + scope.file->relative;
  return go;
}

// Picks the component a reference means: the named one if "component" was given, otherwise one of
// the field's refType, otherwise the first live one the field accepts. Trying a component
// overwrites owner's field, for a list with a one-entry list, so ApplyPending must set the final
// value afterwards.
Component* TreeBuilder::PickComponent(GameObject& target, const RefSpec& ref,
                                      const FieldInfo& field, Component& owner,
                                      std::string& err) const {
  // The field's own setter knows its C++ target type: a component it accepts is
  // one it keeps. This lets a field typed as a base class take a derived one.
  const bool list = field.kind == FieldKind::ComponentRefList;
  auto accepts = [&](Component* c) {
    if (list) {
      field.set(owner, ObjectList{c});
      FieldValue back = field.get(owner);
      auto& l = std::get<ObjectList>(back);
      return l.size() == 1 && l[0] == c;
    }
    field.set(owner, static_cast<Object*>(c));
    return std::get<Object*>(field.get(owner)) == c;
  };
  const std::string bad = "bad reference " + JsonValues::Quoted(ref.path) + ": ";
  if (!ref.component.empty()) {
    Component* c = target.GetComponentByTypeName(ref.component);
    if (!c)
      err = bad + target.Path() + " has no " + ref.component;
    else if (!accepts(c))
      err = bad + ref.component + " is not a " + field.refType;
    else
      return c;
    return nullptr;
  }
  if (Component* c = target.GetComponentByTypeName(field.refType); c && accepts(c)) return c;
  for (auto& c : target.Components())
    if (!c->IsDestroyed() && accepts(c.get())) return c.get();
  err = bad + target.Path() + " has no " + field.refType;
  return nullptr;
}

// Resolves all references of one field, then sets the field once. The first failure logs one error
// and returns, leaving Finish to abort the build.
void TreeBuilder::ApplyPending(PendingField& p) {
  const FieldInfo& field = *p.field;
  Component& owner = *p.component;
  Engine& engine = owner.GetGameObject().GetEngine();
  const std::string prefix = std::string(owner.TypeName()) + "." + field.name + ": ";
  std::string err;
  bool skipped = false;
  auto fail = [&] { Error(*p.scope, p.where, prefix + err); };

  // Resolves every reference; false once one fails (and is not let through).
  std::vector<Object*> targets;
  for (const RefSpec& ref : p.refs) {
    GameObject* go = Resolve(ref, *p.scope, engine, err, skipped);
    // Null is accepted in two cases: the content said null, or a content check let a "/" path
    // pass. Both go on as a null target, which keeps targets in step with p.refs.
    if (!go && !ref.null && !skipped) return fail();
    Object* target = go;
    if (go &&
        (field.kind == FieldKind::ComponentRef || field.kind == FieldKind::ComponentRefList)) {
      target = PickComponent(*go, ref, field, owner, err);
      if (!target) return fail();
    }
    targets.push_back(target);
  }

  FieldValue value;
  switch (field.kind) {
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
      // SetField queues exactly one reference for these kinds, so front() has an element.
      value = targets.front();
      break;
    case FieldKind::ObjectRefList:
    case FieldKind::ComponentRefList:
      value = ObjectList(targets.begin(), targets.end());
      break;
    case FieldKind::Bindings: {
      for (size_t i = 0; i < p.bindings.size(); ++i) {
        // The cast holds because targets of bindings come straight from Resolve, without the
        // component step above. A skipped reference is null here and has no object to ask for the
        // component.
        auto* go = static_cast<GameObject*>(targets[i]);
        std::string typeName = p.bindings[i].method.substr(0, p.bindings[i].method.find('.'));
        if (go && !go->GetComponentByTypeName(typeName)) {
          err = "bad reference " + JsonValues::Quoted(p.refs[i].path) + ": " + go->Path() + " has no " +
                typeName + " for " + p.bindings[i].method;
          return fail();
        }
        p.bindings[i].target = go;
      }
      value = p.bindings;
      break;
    }
    default:
      return;
  }
  if (field.check) {
    if (err = field.check(value); !err.empty()) return fail();
  }
  field.set(owner, value);
}

// Pending fields are applied even when the first phase found errors, so reference mistakes land in
// the same list. On true the built objects stay; on false their roots have been handed to
// AbortBuild, and a pointer from BuildTemplate should no longer be used.
bool TreeBuilder::Finish() {
  // Later entries win: a template's own value is queued before the overrides
  // written beside it.
  for (PendingField& p : pending) ApplyPending(p);
  pending.clear();
  if (errors.empty()) return true;
  Abort();
  return false;
}

// Searches the built roots and all their descendants with an explicit stack instead of recursion.
// After Abort built is empty, so the answer is false.
bool TreeBuilder::BuiltHasComponent(std::string_view type) const {
  std::vector<const Transform*> open;
  for (const GameObject* go : built) open.push_back(&go->GetTransform());
  while (!open.empty()) {
    const Transform* t = open.back();
    open.pop_back();
    if (t->GetGameObject().GetComponentByTypeName(type)) return true;
    for (const Transform* c : t->Children()) open.push_back(c);
  }
  return false;
}

// pending is dropped first because its entries point at components of the objects being aborted.
// Roots go in the reverse of the order they were built, and errors is left alone so that it can
// still be read.
void TreeBuilder::Abort() {
  pending.clear();
  for (auto it = built.rbegin(); it != built.rend(); ++it) {
    GameObject* go = *it;
    go->GetEngine().lifecycle.AbortBuild(*go);
  }
  built.clear();
  sceneRoots.clear();
}

}  // namespace engine
