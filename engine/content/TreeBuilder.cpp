/*
 * Turns parsed scene and template JSON into objects in a scene, in two passes. The first walks the
 * nodes recursively, creating objects and components and setting plain values at once, while
 * fields that refer to other objects go into a pending queue. Finish then runs the second pass,
 * resolving that queue now that every target exists. Mistakes are collected as text and the walk
 * goes on, so one run can report many of them; if there are any, Finish takes down what was built.
 * Queued fields point to their FileScope, component and field, so these must stay in place until
 * Finish has run.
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
#include "engine/core/Engine.h"
#include "engine/core/FloatText.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

using nlohmann::json;

namespace {

// Keys outside this set are reported as unknown, which catches misspellings. A new node key needs
// an entry here and in the template set below, as well as code that reads it.
const std::set<std::string, std::less<>> kNodeKeys = {
    "name", "tag", "active", "position", "rotation", "scale", "components", "children"};
// A template node may also rename, re-tag, move and re-configure the template.
const std::set<std::string, std::less<>> kTemplateNodeKeys = {
    "template", "name", "tag", "active", "position", "rotation", "scale", "components", "children"};

// Objects nested deeper than this (counting through templates) are refused:
// content needs fewer than ten, and each level costs the builder stack.
constexpr int kMaxNodeDepth = 64;
// Transforms beyond these are no place a level can use, and physics leaves
// colliders past 1e6 units out.
constexpr double kMaxPosition = 1e6;
// The three limits are inclusive and apply to the absolute value, so a scale of -10000 passes and
// 10001 is refused.
constexpr double kMaxScale = 1e4;
constexpr double kMaxRotation = 1e6;  // degrees
constexpr const char* kBeyondFloats = "a number beyond the float range";

// Names the kind of a JSON value for the "got ..." half of error messages; the value itself is
// left out.
std::string Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unusable value";
  }
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Accepts a JSON number of any storage kind as long as it is a whole number that fits an int: 3
// and 3.0 both give 3, while 3.5 and 3000000000 are refused. `out` is written only on success.
bool ReadInt(const json& v, int& out) {
  // Unsigned values come first because is_number_integer is also true for them, and a huge one
  // read as int64_t would wrap: 18446744073709551615 would become -1 and pass the range check
  // below.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT_MAX)) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i < INT_MIN || i > INT_MAX) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_float()) {
    // 3.0 is an integer to a content author.
    double d = v.get<double>();
    // NaN fails the floor comparison because it equals nothing, itself included. An infinity
    // equals its own floor but then fails the range test, so the cast below gets a value an int
    // can hold.
    if (d != std::floor(d) || d < INT_MIN || d > INT_MAX) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

// Whether every number in `v` (a number, or an array of numbers) is finite and
// within `limit` (the float range unless less), so none turns into an infinity
// on its way into a float.
bool WithinRange(const json& v, double limit = FLT_MAX) {
  // Reading as double keeps a value such as 1e39 finite, so it can be compared with the limit
  // before it is narrowed to a float.
  auto one = [limit](const json& n) {
    const double d = n.get<double>();
    return std::isfinite(d) && std::fabs(d) <= limit;
  };
  if (v.is_number()) return one(v);
  // Elements are read as numbers without a type check, so callers confirm the shape first, as
  // ReadVec3 and ReadColor do. An empty array passes.
  return std::all_of(v.begin(), v.end(), one);
}

// Fills `out` with as many floats as the array holds, which must lie between minCount and
// maxCount; slots past the array's size keep what the caller put there. On failure `out` may be
// partly written. Range is a separate check, done by WithinRange.
bool ReadFloats(const json& v, float* out, size_t minCount, size_t maxCount) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

bool ReadVec3(const json& v, Vec3& out) {
  float f[3];
  if (!ReadFloats(v, f, 3, 3)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}

bool ReadColor(const json& v, Color& out) {
  // Alpha starts at 1, so [0.2, 0.4, 0.6] without a fourth number is fully opaque.
  float f[4] = {1, 1, 1, 1};
  if (!ReadFloats(v, f, 3, 4)) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

// Method arguments travel as text, as a button binding stores them.
bool ArgText(const json& v, std::string& out) {
  if (v.is_string()) {
    out = v.get<std::string>();
  } else if (v.is_boolean()) {
    // Integers keep their exact digits below, while fractions go through a float first, so they
    // are range checked and written in the shortest text for that float.
    out = v.get<bool>() ? "true" : "false";
  } else if (v.is_number_integer()) {
    out = v.dump();
  } else if (v.is_number_float()) {
    if (!WithinRange(v)) return false;
    const float f = v.get<float>();
    out = ShortestFloatText(f);
  } else {
    return false;
  }
  return true;
}

// Kinds that SetField queues for Finish instead of setting at once. A new reference kind must be
// listed here and handled in ApplyPending; left out here, it would reach SetField's default case
// and the field would silently stay unset.
bool IsRefKind(FieldKind k) {
  return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef ||
         k == FieldKind::ObjectRefList || k == FieldKind::ComponentRefList ||
         k == FieldKind::Bindings;
}

// Finds the n-th live component of a type, counting from 0. The countdown comes last in the
// condition, so components of other types and destroyed ones don't use it up: with A, B, A on the
// object, type A and n = 1 give the third component.
Component* NthComponent(GameObject& go, std::string_view type, int n) {
  for (auto& c : go.Components())
    if (!c->IsDestroyed() && type == c->TypeName() && n-- == 0) return c.get();
  return nullptr;
}

// Looks up a path whose first segment names one of `roots`: "/Canvas/Help" picks a root called
// Canvas and searches below it for "Help". Leading slashes are optional. A path with no first
// segment, such as "/", finds nothing.
GameObject* FindUnder(const std::vector<GameObject*>& roots, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (head.empty()) return nullptr;
  // Roots may share a name, so when the rest of the path is not found under one match the search
  // goes on to the next.
  for (GameObject* r : roots) {
    if (r->IsDestroyed() || r->name != head) continue;
    if (Transform* t = r->GetTransform().Find(rest)) return &t->GetGameObject();
  }
  return nullptr;
}

}  // namespace

TreeBuilder::TreeBuilder(const ContentLibrary& library, Scene& scene, bool validating)
    : library(library), scene(scene), validating(validating) {}

// The set filters repeats and the vector keeps the order of first sight. Since Finish fails
// whenever `errors` is not empty, calling this at any time dooms the whole build.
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

// Builds one template on request, with no file asking for it, so problems in finding it are
// reported under the template's own name. The result is recorded in `built` for Abort, but its
// references stay unset until Finish.
GameObject* TreeBuilder::BuildTemplate(const std::string& name, Transform* parent) {
  GameObject* go = Instantiate(name, parent, nullptr, name);
  if (go) built.push_back(go);
  return go;
}

void TreeBuilder::BuildScene(const ContentFile& file) {
  // The scope has no root object: a scene file may hold several top-level objects, so its relative
  // paths start from `sceneRoots` instead. References to scopes are held while nested templates
  // append more, so `scopes` must be a container that keeps its elements in place as it grows.
  FileScope& scope = scopes.emplace_back(FileScope{&file, nullptr, true});
  const json& doc = file.doc;
  if (!doc.is_object()) {
    Error(scope, "/", "a scene file holds one node, got " + Describe(doc));
    return;
  }
  for (auto& item : doc.items())
    if (item.key() != "name" && item.key() != "children")
      Error(scope, "/",
            "unknown key " + Quoted(item.key()) + " (a scene's node has only name and children)");
  auto children = doc.find("children");
  // A scene without children is valid and simply builds nothing.
  if (children == doc.end()) return;
  if (!children->is_array()) {
    Error(scope, "/", "\"children\" must be an array, got " + Describe(*children));
    return;
  }
  for (const json& child : *children) {
    GameObject* go = BuildNode(child, scope, nullptr, "", false, "GameObject");
    // A child that could not be made has already been reported. The others are still built, so
    // their mistakes show up in the same run.
    if (!go) continue;
    built.push_back(go);
    sceneRoots.push_back(go);
  }
}

// Loads a template and builds one copy of it under `parent`. `from` and `where` say which node
// asked for it, so errors can point there; `from` is null when BuildTemplate asks. Returns null,
// with an error recorded, when there is nothing to build.
GameObject* TreeBuilder::Instantiate(const std::string& name, Transform* parent,
                                     const FileScope* from, const std::string& where) {
  auto report = [&](const std::string& message) {
    if (from)
      Error(*from, where, message);
    else
      AddError("templates/" + name + ".json: " + name + ": " + message);
  };
  // The stack holds the templates being built right now, so a name found on it contains itself. If
  // A holds B and B holds A, the message reads "cyclic template: A -> B -> A". Using a template
  // twice side by side is fine, as its name is popped in between.
  if (std::find(templateStack.begin(), templateStack.end(), name) != templateStack.end()) {
    std::string chain;
    for (auto& t : templateStack) chain += t + " -> ";
    report("cyclic template: " + chain + name);
    return nullptr;
  }
  const ContentFile* file = library.LoadTemplate(name);
  if (!file) {
    report("missing template " + Quoted(name));
    return nullptr;
  }
  if (!file->error.empty()) {
    // The fault is reported against the template's file, and then once more at the node that uses
    // it, so an author can find both ends.
    AddError(file->shown + ": " + name + ": " + file->error);
    if (from) Error(*from, where, "template " + Quoted(name) + " cannot be used");
    return nullptr;
  }
  // Every copy gets a scope of its own, because relative references in the file must lead to the
  // objects of that copy and not to those of another.
  FileScope& scope = scopes.emplace_back(FileScope{file, nullptr, false});
  templateStack.push_back(name);
  GameObject* go = BuildNode(file->doc, scope, parent, "", true, name);
  templateStack.pop_back();
  return go;
}

// Builds one node and everything below it. `fileRoot` marks the top node of a template file, whose
// object becomes the scope's root. Null means no object was made; mistakes in single keys are
// reported but still leave an object behind.
GameObject* TreeBuilder::BuildNode(const json& node, FileScope& scope, Transform* parent,
                                   const std::string& parentPath, bool fileRoot,
                                   const std::string& defaultName) {
  if (!node.is_object()) {
    Error(scope, ChildPath(scope, parentPath, "?"),
          "a node must be an object, got " + Describe(node));
    return nullptr;
  }
  // A node that uses a template takes two levels, one for itself and one for the template's own
  // root node, which comes back through this function.
  if (depth >= kMaxNodeDepth) {
    Error(scope, ChildPath(scope, parentPath, "?"),
          "objects nested deeper than " + std::to_string(kMaxNodeDepth) + " levels");
    return nullptr;
  }
  // The destructor restores the count on every way out, including the early return into
  // BuildTemplateNode.
  struct Deeper {
    int& d;
    explicit Deeper(int& d) : d(++d) {}
    ~Deeper() { --d; }
  } deeper(depth);
  if (node.contains("template"))
    return BuildTemplateNode(node, scope, parent, parentPath, fileRoot ? defaultName : "");

  std::string name = defaultName;
  auto nameIt = node.find("name");
  // When the name is not a string the default stays in place, so the error below still has a
  // usable path to show.
  if (nameIt != node.end() && nameIt->is_string()) name = nameIt->get<std::string>();
  const std::string where = ChildPath(scope, parentPath, name);
  if (nameIt != node.end() && !nameIt->is_string())
    Error(scope, where, "\"name\" must be a string, got " + Describe(*nameIt));
  for (auto& item : node.items())
    if (!kNodeKeys.contains(item.key())) Error(scope, where, "unknown key " + Quoted(item.key()));

  GameObject* go = scene.CreateGameObject(name, parent, /*constructing*/ true);
  // Relative references in this file are resolved from here during Finish.
  if (fileRoot) scope.root = go;
  ApplyNodeKeys(node, *go, scope, where);
  if (auto it = node.find("components"); it != node.end())
    AddComponents(*it, *go, scope, where, false);
  if (auto it = node.find("children"); it != node.end())
    BuildChildren(*it, scope, go->GetTransform(), where);
  return go;
}

// Builds the template a node names, then lays the node's own keys over the result. `rootName` is
// the file's template name when this node is the top of a file, and empty otherwise; the code
// below uses that emptiness as the test.
GameObject* TreeBuilder::BuildTemplateNode(const json& node, FileScope& scope, Transform* parent,
                                           const std::string& parentPath,
                                           const std::string& rootName) {
  const json& t = node["template"];
  auto nameIt = node.find("name");
  const bool named = nameIt != node.end() && nameIt->is_string();
  // An unnamed template root of a file takes the file's template name, so a
  // variant (BigCone over Cone) is still called BigCone.
  std::string shown = named ? nameIt->get<std::string>() : rootName;
  // This is the name used in error paths. With neither a name nor a readable template it falls
  // back to "?".
  if (shown.empty()) shown = t.is_string() ? t.get<std::string>() : "?";
  const std::string where = ChildPath(scope, parentPath, shown);
  if (!t.is_string() || t.get<std::string>().empty()) {
    Error(scope, where, "\"template\" must be a template name, got " + Describe(t));
    return nullptr;
  }
  if (nameIt != node.end() && !nameIt->is_string())
    Error(scope, where, "\"name\" must be a string, got " + Describe(*nameIt));
  for (auto& item : node.items())
    if (!kTemplateNodeKeys.contains(item.key()))
      Error(scope, where, "unknown key " + Quoted(item.key()));

  // The template is fully built first, so its reference fields enter the pending queue ahead of
  // the ones this node adds.
  GameObject* go = Instantiate(t.get<std::string>(), parent, &scope, where);
  if (!go) return nullptr;
  // Keys beside "template" are written in this file, so their references start
  // at this file's root, not the template's.
  if (!rootName.empty()) scope.root = go;
  // Any other unnamed node keeps the name the template gave its root, even though errors show it
  // under the template's name.
  if (named || !rootName.empty()) go->name = shown;
  ApplyNodeKeys(node, *go, scope, where);
  if (auto it = node.find("components"); it != node.end())
    AddComponents(*it, *go, scope, where, true);
  // These children are added beside the ones the template already has; there is no matching by
  // name.
  if (auto it = node.find("children"); it != node.end())
    BuildChildren(*it, scope, go->GetTransform(), where);
  return go;
}

void TreeBuilder::BuildChildren(const json& list, FileScope& scope, Transform& parent,
                                const std::string& where) {
  if (!list.is_array()) {
    Error(scope, where, "\"children\" must be an array, got " + Describe(list));
    return;
  }
  // The result can be dropped because a failed child has reported itself, and a built one hangs
  // under `parent`.
  for (const json& child : list) BuildNode(child, scope, &parent, where, false, "GameObject");
}

// Applies the keys that are present and leaves the rest alone, so a node over a template keeps the
// template's tag, active flag and pose unless it states its own. A bad value is reported and
// changes nothing.
void TreeBuilder::ApplyNodeKeys(const json& node, GameObject& go, const FileScope& scope,
                                const std::string& where) {
  if (auto it = node.find("tag"); it != node.end()) {
    if (it->is_string())
      go.SetTag(it->get<std::string>());
    else
      Error(scope, where, "\"tag\" must be a string, got " + Describe(*it));
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean())
      go.SetActive(it->get<bool>());
    else
      Error(scope, where, "\"active\" must be true or false, got " + Describe(*it));
  }
  Transform& tr = go.GetTransform();
  Vec3 v;
  if (auto it = node.find("position"); it != node.end()) {
    // The shape check must come before the range check, since WithinRange reads elements as
    // numbers without looking at their type. The same order holds for rotation and scale.
    if (!ReadVec3(*it, v))
      Error(scope, where, "\"position\" must be [x, y, z]");
    else if (!WithinRange(*it, kMaxPosition))
      Error(scope, where, "\"position\" must lie between -1e6 and 1e6");
    else
      tr.SetLocalPosition(v);
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    if (!ReadVec3(*it, v))
      Error(scope, where, "\"rotation\" must be Euler degrees [x, y, z]");
    else if (!WithinRange(*it, kMaxRotation))
      Error(scope, where, "\"rotation\" must lie between -1e6 and 1e6");
    else
      tr.SetLocalEulerAngles(v);
  }
  if (auto it = node.find("scale"); it != node.end()) {
    if (!ReadVec3(*it, v))
      Error(scope, where, "\"scale\" must be [x, y, z]");
    else if (!WithinRange(*it, kMaxScale))
      Error(scope, where, "\"scale\" must lie between -1e4 and 1e4");
    else
      tr.SetLocalScale(v);
  }
}

// Adds the listed components, or with `matchExisting` first tries to reconfigure those a template
// brought along. A bad entry is skipped and the rest are still handled.
void TreeBuilder::AddComponents(const json& list, GameObject& go, const FileScope& scope,
                                const std::string& where, bool matchExisting) {
  if (!list.is_array()) {
    Error(scope, where, "\"components\" must be an array, got " + Describe(list));
    return;
  }
  // Overrides beside a template: the n-th entry of a type sets the template's
  // n-th component of that type; past those, components are added.
  std::map<std::string, int, std::less<>> seen;
  for (const json& entry : list) {
    if (!entry.is_object()) {
      Error(scope, where, "a component must be an object, got " + Describe(entry));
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
      Error(scope, where, "unknown component type " + Quoted(typeName));
      continue;
    }
    // If the template has two components of type A, the first two A entries change them and a
    // third finds no match and is added. The added one then counts as existing, so a fourth entry
    // is added too.
    Component* c = matchExisting ? NthComponent(go, typeName, seen[typeName]++) : nullptr;
    if (!c) c = go.AddComponent(*type);
    // nlohmann::json keeps object keys sorted, so fields are set in alphabetical order and not as
    // written in the file. Setters must not rely on the file's order.
    for (auto& item : entry.items()) {
      const std::string& key = item.key();
      if (key == "type") continue;
      if (key == "enabled") {
        if (item.value().is_boolean())
          c->SetEnabled(item.value().get<bool>());
        else
          Error(scope, where,
                typeName + ".enabled: expected true or false, got " + Describe(item.value()));
        continue;
      }
      const FieldInfo* field = type->FindField(key);
      if (!field) {
        Error(scope, where, "unknown field " + Quoted(key) + " for " + typeName);
        continue;
      }
      SetField(*type, *field, item.value(), *c, scope, where);
    }
  }
}

// Reads a template by name without building it. Null is allowed and gives an empty reference; any
// key beside "template" is refused.
bool TreeBuilder::ReadTemplateRef(const json& v, TemplateRef& out, std::string& err) const {
  out = {};
  if (v.is_null()) return true;
  auto it = v.is_object() ? v.find("template") : v.end();
  if (!v.is_object() || v.size() != 1 || it == v.end() || !it->is_string()) {
    err = "expected {\"template\": \"Name\"}, got " + Describe(v);
    return false;
  }
  out.name = it->get<std::string>();
  if (!library.HasTemplate(out.name)) {
    err = "missing template " + Quoted(out.name);
    return false;
  }
  return true;
}

// Checks the form of a reference; whether the target exists is left to Resolve. Null is a
// deliberate "no object" and is flagged as such, so it can be told apart from a target that was
// not found.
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
    err = std::string(shape) + ", got " + Describe(v);
    return false;
  }
  for (auto& item : v.items()) {
    if (item.key() == "ref" && item.value().is_string()) {
      out.path = item.value().get<std::string>();
    } else if (allowComponent && item.key() == "component" && item.value().is_string()) {
      out.component = item.value().get<std::string>();
    } else {
      // Keys are matched strictly, so a misspelled "component" is an error and does not quietly
      // turn into a plain object reference.
      err = shape;
      return false;
    }
  }
  // Resolve looks at the first character of the path, so an empty one must not get past this
  // point.
  if (out.path.empty()) {
    err = shape;
    return false;
  }
  return true;
}

// Reads one method binding and checks it against the type registry: the method must exist and take
// as many arguments as are given. The target goes into `ref` and is resolved later. Unlike
// ReadRef, null is refused here.
bool TreeBuilder::ReadBinding(const json& v, RefSpec& ref, MethodBinding& out,
                              std::string& err) const {
  const char* shape = "expected {\"ref\": \"path\", \"method\": \"Type.Method\", \"args\": [..]}";
  ref = {};
  out = {};
  if (!v.is_object()) {
    err = std::string(shape) + ", got " + Describe(v);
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
        if (!ArgText(a, text)) {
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
  // "Door.Open" splits at the first dot into type Door and method Open. Without a dot the type
  // stays null, which also keeps the substr on the next lines from being evaluated.
  size_t dot = out.method.find('.');
  const TypeInfo* type =
      dot == std::string::npos ? nullptr : TypeRegistry::Global().Find(out.method.substr(0, dot));
  const MethodInfo* method = type ? type->FindMethod(out.method.substr(dot + 1)) : nullptr;
  if (!method) {
    err = "unknown method " + Quoted(out.method) + " (expected a registered Type.Method)";
    return false;
  }
  if (static_cast<int>(out.args.size()) != method->arity) {
    err = out.method + " takes " + std::to_string(method->arity) + " argument(s), got " +
          std::to_string(out.args.size());
    return false;
  }
  return true;
}

// Converts one JSON value to the field's kind, then either sets it or, for references, queues it.
// On any mistake it reports and returns, leaving the field as it was.
void TreeBuilder::SetField(const TypeInfo& type, const FieldInfo& field, const json& v,
                           Component& c, const FileScope& scope, const std::string& where) {
  const std::string prefix = type.name + "." + field.name + ": ";
  auto fail = [&](const std::string& message) { Error(scope, where, prefix + message); };
  auto expected = [&](const char* what) {
    fail(std::string("expected ") + what + ", got " + Describe(v));
  };

  if (IsRefKind(field.kind)) {
    // Set once the whole build exists (Finish), so references may point ahead.
    PendingField p{&c, &field, {}, {}, &scope, where};
    std::string err;
    const bool list = field.kind != FieldKind::ObjectRef && field.kind != FieldKind::ComponentRef;
    if (list && !v.is_array()) return expected("an array");
    const bool component =
        field.kind == FieldKind::ComponentRef || field.kind == FieldKind::ComponentRefList;
    // For bindings, one entry goes into `p.bindings` and one into `p.refs`, so the same index in
    // both means the same binding. ApplyPending depends on that.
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
      if (!ReadInt(v, i)) return expected("an integer");
      value = i;
      break;
    }
    case FieldKind::Float: {
      if (!v.is_number()) return expected("a number");
      if (!WithinRange(v)) return fail(kBeyondFloats);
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
      // A field with a content folder holds a file name without its extension. With folder
      // "levels" and value "intro", the file levels/intro.json must exist. An empty string means
      // no file and is accepted.
      if (const std::string& name = std::get<std::string>(value);
          !field.contentFolder.empty() && !name.empty() &&
          !library.FindFile(field.contentFolder + "/" + name + ".json"))
        return fail("no such file " + field.contentFolder + "/" + name + ".json");
      break;
    case FieldKind::Vec2: {
      float f[2];
      if (!ReadFloats(v, f, 2, 2)) return expected("[x, y]");
      if (!WithinRange(v)) return fail(kBeyondFloats);
      // Two-number vectors travel as a Vec3 with z set to 0.
      value = Vec3{f[0], f[1], 0};
      break;
    }
    case FieldKind::Vec3: {
      Vec3 out;
      if (!ReadVec3(v, out)) return expected("[x, y, z]");
      if (!WithinRange(v)) return fail(kBeyondFloats);
      value = out;
      break;
    }
    case FieldKind::Color: {
      Color out;
      if (!ReadColor(v, out)) return expected("[r, g, b] or [r, g, b, a]");
      if (!WithinRange(v)) return fail(kBeyondFloats);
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
  // The field's own check returns a reason to refuse, or an empty string. It runs before the
  // setter, so a refused value never reaches the component.
  if (field.check) {
    if (std::string why = field.check(value); !why.empty()) return fail(why);
  }
  field.set(c, value);
}

// Finds the object a reference means. Paths starting with "/" are looked up from scene roots,
// others from the root of the file they were written in. Null can mean a null reference, a failure
// or a target let through during validation, so the caller must look at `ref.null` and `skipped`
// as well.
GameObject* TreeBuilder::Resolve(const RefSpec& ref, const FileScope& scope, Engine& engine,
                                 std::string& err, bool& skipped) const {
  skipped = false;
  if (ref.null) return nullptr;
  std::string_view path = ref.path;
  const std::string bad = "bad reference " + Quoted(ref.path) + ": ";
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
      // While validating, the live scenes are not searched, so an absolute path may well name
      // something that exists only in a running game. It is let through as null and not counted as
      // a mistake.
      skipped = validating;
      err = bad + "no such object";
    }
    return go;
  }
  if (path == "." || path == "./") {
    // "." stands for the file's root object, which a scene file does not have.
    if (!scope.root) err = bad + "a scene file has no root object";
    return scope.root;
  }
  if (path.starts_with("./")) path.remove_prefix(2);
  GameObject* go = nullptr;
  // Inside a template the path starts below the root, so "Cone" is a child of it. In a scene file
  // the first segment names a top-level object.
  if (scope.root) {
    Transform* t = path.empty() ? nullptr : scope.root->GetTransform().Find(path);
    go = t ? &t->GetGameObject() : nullptr;
  } else {
    go = FindUnder(sceneRoots, path);
  }
  if (!go) err = bad + "no object at that path in " + scope.file->relative;
  return go;
}

// Chooses the component of `target` to store in the field: the named type if the reference gives
// one, otherwise the first that fits. Candidates are tried out on the owner itself, so the field's
// old value is lost and its setter may run several times before ApplyPending writes the final
// value.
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
  const std::string bad = "bad reference " + Quoted(ref.path) + ": ";
  if (!ref.component.empty()) {
    // With a named type, just the one component this call returns is tried; there is no fallback
    // to others.
    Component* c = target.GetComponentByTypeName(ref.component);
    if (!c)
      err = bad + target.Path() + " has no " + ref.component;
    else if (!accepts(c))
      err = bad + ref.component + " is not a " + field.refType;
    else
      return c;
    return nullptr;
  }
  // A component registered under the field's exact type is preferred. Failing that, the first live
  // component the setter keeps wins, in the object's component order.
  if (Component* c = target.GetComponentByTypeName(field.refType); c && accepts(c)) return c;
  for (auto& c : target.Components())
    if (!c->IsDestroyed() && accepts(c.get())) return c.get();
  err = bad + target.Path() + " has no " + field.refType;
  return nullptr;
}

// Resolves all references of one queued field and sets it in a single step. The first failure is
// reported and ends work on this field; Finish still goes on with the others.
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
    // Null references and those skipped in validation stay in the list as null, so later entries
    // keep their index.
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
      // SetField queues exactly one reference for a field that is not a list, so there is a first
      // element to take.
      value = targets.front();
      break;
    case FieldKind::ObjectRefList:
    case FieldKind::ComponentRefList:
      value = ObjectList(targets.begin(), targets.end());
      break;
    case FieldKind::Bindings: {
      for (size_t i = 0; i < p.bindings.size(); ++i) {
        // Bindings don't go through PickComponent, so their targets are still the objects Resolve
        // found and the cast holds.
        auto* go = static_cast<GameObject*>(targets[i]);
        std::string typeName = p.bindings[i].method.substr(0, p.bindings[i].method.find('.'));
        // The method was checked against its type when read; this checks that the target really
        // carries that type. A null target, possible in validation, is passed over.
        if (go && !go->GetComponentByTypeName(typeName)) {
          err = "bad reference " + Quoted(p.refs[i].path) + ": " + go->Path() + " has no " +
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

// Completes the build after all BuildScene and BuildTemplate calls. Returns true if no error was
// recorded in either pass; otherwise everything built is taken down, and `errors` stays filled for
// the caller.
bool TreeBuilder::Finish() {
  // Later entries win: a template's own value is queued before the overrides
  // written beside it.
  for (PendingField& p : pending) ApplyPending(p);
  pending.clear();
  if (errors.empty()) return true;
  // The queue is worked through even when the first pass had errors, so broken references are
  // listed along with them before the objects go.
  Abort();
  return false;
}

// Drops the queue first, since its entries point to components about to go away, then hands the
// recorded top-level objects to the lifecycle, newest first. The lists are emptied, so a second
// call finds nothing to do.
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
