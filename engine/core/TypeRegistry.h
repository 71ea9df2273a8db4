#pragma once
// What the engine knows of each component type, declared once by the type
// itself: how to create it, its content fields and its bindable methods. The
// same table serves the content loader, button bindings, delayed calls (a
// method's registered name) and the driver's state dumps.
//
//   static void Reflect(engine::TypeBuilder<StackController>& t) {
//     t.FIELD(movementSpeed).FIELD(helpText).METHOD(ShowResult);
//   }

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class GameObject;

/// A template by name ("ConeStack" for content/templates/ConeStack.json).
struct TemplateRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const TemplateRef&) const = default;
};

/// A field whose content value is a JSON structure of the component's own (an
/// animator's clips), kept as compact JSON text; the component parses it.
struct JsonText {
  std::string text;
  bool operator==(const JsonText&) const = default;
};

/// A method call bound in content, e.g. a button's click action.
struct MethodBinding {
  Ref<GameObject> target;
  std::string method;  // "Type.Method"
  std::vector<std::string> args;
};

enum class FieldKind {
  Int, Float, Bool, String, Vec3, Color, ObjectRef, ComponentRef, Template,
  ObjectRefList, ComponentRefList, TemplateList, Bindings,
  Json,  // any JSON value, carried as its text in a std::string FieldValue
  Vec2   // written [x, y]; carried as a Vec3 FieldValue with z = 0
};

using ObjectList = std::vector<Object*>;
using FieldValue = std::variant<int, float, bool, std::string, Vec3, Color, Object*, TemplateRef,
                                ObjectList, std::vector<TemplateRef>, std::vector<MethodBinding>>;

struct FieldInfo {
  std::string name;
  FieldKind kind;
  std::string refType;  // component type name for ComponentRef(List)
  std::function<void(Component&, const FieldValue&)> set;
  std::function<FieldValue(Component&)> get;
  /// Optional: why a value is unacceptable (empty when it is fine), so a loader can
  /// report bad content before setting it.
  std::function<std::string(const FieldValue&)> check;
  /// A single object or component reference that content may set to null:
  /// the component does without it. Others refuse a written null.
  bool optional = false;
  /// String fields that name a content file: the folder it must be in
  /// ("materials" for "skybox_materials/pink_1"); an empty value names none.
  std::string contentFolder;
};

struct MethodInfo {
  std::string name;
  int arity = 0;  // how many arguments it takes
  /// Calls the method with its argument given as text; false if the text does not parse.
  std::function<bool(Component&, const std::vector<std::string>&)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  /// Run-time state the dumps show beside the fields but content cannot set
  /// (an animator's parameters): `get` only, never seen by the loader.
  std::vector<FieldInfo> readouts;
  std::vector<MethodInfo> methods;
  /// For single-instance managers: the live instance published in the type's static field.
  std::function<Component*()> instance;

  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
};

class TypeRegistry {
 public:
  /// The registry of the process: type descriptions are static facts, not state.
  static TypeRegistry& Global();
  const TypeInfo* Find(std::string_view name) const;
  TypeInfo& Add(const std::string& name);
  const std::vector<std::unique_ptr<TypeInfo>>& All() const { return types; }

 private:
  std::vector<std::unique_ptr<TypeInfo>> types;
};

/// Calls "Type.Method" on the component of that type on binding.target; logs and
/// returns false when the object, component or method is missing.
bool InvokeBinding(const MethodBinding& binding);

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsRefList : std::false_type {};
template <class T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Elem = T;
};

bool ParseArg(const std::string& text, int& out);
bool ParseArg(const std::string& text, float& out);
bool ParseArg(const std::string& text, bool& out);
bool ParseArg(const std::string& text, std::string& out);

template <class T>
struct ZeroArgMethods {
  static inline std::vector<std::pair<void (T::*)(), std::string>> entries;
};
}  // namespace detail

/// The registered name of a zero-argument method, or empty if it was never registered.
template <class T>
const std::string& MethodName(void (T::*m)()) {
  static const std::string none;
  for (auto& [ptr, name] : detail::ZeroArgMethods<T>::entries)
    if (ptr == m) return name;
  return none;
}

template <class T>
class TypeBuilder {
 public:
  using Type = T;
  explicit TypeBuilder(TypeInfo& info) : info(info) {}

  template <class M>
  TypeBuilder& Field(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    using D = std::decay_t<M>;
    if constexpr (std::is_same_v<D, int>) {
      f.kind = FieldKind::Int;
    } else if constexpr (std::is_same_v<D, float>) {
      f.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<D, bool>) {
      f.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<D, std::string>) {
      f.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<D, Vec3>) {
      f.kind = FieldKind::Vec3;
    } else if constexpr (std::is_same_v<D, Vec2>) {
      f.kind = FieldKind::Vec2;
      f.set = [member](Component& c, const FieldValue& v) {
        Vec3 p = std::get<Vec3>(v);
        static_cast<T&>(c).*member = Vec2{p.x, p.y};
      };
      f.get = [member](Component& c) -> FieldValue {
        Vec2 p = static_cast<T&>(c).*member;
        return Vec3{p.x, p.y, 0};
      };
    } else if constexpr (std::is_same_v<D, JsonText>) {
      f.kind = FieldKind::Json;
      f.set = [member](Component& c, const FieldValue& v) {
        (static_cast<T&>(c).*member).text = std::get<std::string>(v);
      };
      f.get = [member](Component& c) -> FieldValue { return (static_cast<T&>(c).*member).text; };
    } else if constexpr (std::is_enum_v<D>) {
      // Enumerations read and write as their integer values.
      f.kind = FieldKind::Int;
      f.set = [member](Component& c, const FieldValue& v) {
        static_cast<T&>(c).*member = static_cast<D>(std::get<int>(v));
      };
      f.get = [member](Component& c) -> FieldValue { return static_cast<int>(static_cast<T&>(c).*member); };
    } else if constexpr (std::is_same_v<D, Color>) {
      f.kind = FieldKind::Color;
    } else if constexpr (std::is_same_v<D, TemplateRef>) {
      f.kind = FieldKind::Template;
    } else if constexpr (std::is_same_v<D, std::vector<TemplateRef>>) {
      f.kind = FieldKind::TemplateList;
    } else if constexpr (std::is_same_v<D, std::vector<MethodBinding>>) {
      f.kind = FieldKind::Bindings;
    } else if constexpr (detail::IsRef<D>::value) {
      using Target = typename detail::IsRef<D>::Target;
      if constexpr (std::is_same_v<Target, GameObject>) {
        f.kind = FieldKind::ObjectRef;
      } else {
        f.kind = FieldKind::ComponentRef;
        f.refType = Target::kTypeName;
      }
      f.set = [member](Component& c, const FieldValue& v) {
        Object* o = std::get<Object*>(v);
        static_cast<T&>(c).*member = Ref<Target>(dynamic_cast<Target*>(o));
      };
      f.get = [member](Component& c) -> FieldValue {
        return static_cast<Object*>((static_cast<T&>(c).*member).Get());
      };
    } else if constexpr (detail::IsVector<D>::value) {
      using E = typename detail::IsVector<D>::Elem;
      static_assert(detail::IsRef<E>::value, "list fields hold references");
      using Target = typename detail::IsRef<E>::Target;
      if constexpr (std::is_same_v<Target, GameObject>) {
        f.kind = FieldKind::ObjectRefList;
      } else {
        f.kind = FieldKind::ComponentRefList;
        f.refType = Target::kTypeName;
      }
      f.set = [member](Component& c, const FieldValue& v) {
        auto& list = static_cast<T&>(c).*member;
        list.clear();
        for (Object* o : std::get<ObjectList>(v)) list.push_back(Ref<Target>(dynamic_cast<Target*>(o)));
      };
      f.get = [member](Component& c) -> FieldValue {
        ObjectList out;
        for (auto& r : static_cast<T&>(c).*member) out.push_back(r.Get());
        return out;
      };
    } else {
      static_assert(sizeof(D) == 0, "unsupported field type");
    }
    if constexpr (!detail::IsRef<D>::value && !detail::IsRefList<D>::value && !std::is_same_v<D, Vec2> &&
                  !std::is_same_v<D, JsonText> && !std::is_enum_v<D>) {
      f.set = [member](Component& c, const FieldValue& v) { static_cast<T&>(c).*member = std::get<D>(v); };
      f.get = [member](Component& c) -> FieldValue { return static_cast<T&>(c).*member; };
    }
    info.fields.push_back(std::move(f));
    return *this;
  }

  /// A field that content and the dumps see like any other, read and written
  /// through the type's accessors (a value the type keeps in its own way).
  template <class G, class S>
  TypeBuilder& Property(const char* name, G get, S set) {
    using V = std::decay_t<std::invoke_result_t<G, const T&>>;
    FieldInfo f;
    f.name = name;
    if constexpr (std::is_same_v<V, int>) {
      f.kind = FieldKind::Int;
    } else if constexpr (std::is_same_v<V, float>) {
      f.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<V, bool>) {
      f.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<V, std::string>) {
      f.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<V, Vec3>) {
      f.kind = FieldKind::Vec3;
    } else if constexpr (std::is_same_v<V, Color>) {
      f.kind = FieldKind::Color;
    } else {
      static_assert(sizeof(V) == 0, "unsupported property type");
    }
    f.set = [set](Component& c, const FieldValue& v) { (static_cast<T&>(c).*set)(std::get<V>(v)); };
    f.get = [get](Component& c) -> FieldValue { return V((static_cast<const T&>(c).*get)()); };
    info.fields.push_back(std::move(f));
    return *this;
  }

  template <class R>
  TypeBuilder& Method(const char* name, R (T::*m)()) {
    if constexpr (std::is_void_v<R>) detail::ZeroArgMethods<T>::entries.emplace_back(m, name);
    info.methods.push_back({name, 0, [m](Component& c, const std::vector<std::string>& args) {
                              if (!args.empty()) return false;
                              (static_cast<T&>(c).*m)();
                              return true;
                            }});
    return *this;
  }

  template <class R, class... A>
  TypeBuilder& Method(const char* name, R (T::*m)(A...)) {
    info.methods.push_back({name, static_cast<int>(sizeof...(A)),
                            [m](Component& c, const std::vector<std::string>& args) {
                              return CallParsed(c, m, args, std::index_sequence_for<A...>{});
                            }});
    return *this;
  }

  /// Gives the field added last a check of its content value (see FieldInfo::check).
  TypeBuilder& Check(std::function<std::string(const FieldValue&)> check) {
    if (!info.fields.empty()) info.fields.back().check = std::move(check);
    return *this;
  }

  /// Adds a readout (see TypeInfo::readouts); a Json kind's value is its JSON text.
  TypeBuilder& Readout(const char* name, FieldKind kind, std::function<FieldValue(const T&)> get) {
    FieldInfo f;
    f.name = name;
    f.kind = kind;
    f.get = [get = std::move(get)](Component& c) { return get(static_cast<const T&>(c)); };
    info.readouts.push_back(std::move(f));
    return *this;
  }

  /// Marks the reference field added last as one content may set to null (see
  /// FieldInfo::optional).
  TypeBuilder& Optional() {
    if (!info.fields.empty()) info.fields.back().optional = true;
    return *this;
  }

  /// Marks the field added last as naming a file under content/<folder> (see
  /// FieldInfo::contentFolder), so a loader refuses one that does not exist.
  TypeBuilder& NamesContent(const char* folder) {
    if (!info.fields.empty()) info.fields.back().contentFolder = folder;
    return *this;
  }

  /// Publishes the type's single-instance field for dumps and `call` in the driver.
  template <class C>
  TypeBuilder& Instance(Ref<C>* field) {
    info.instance = [field]() -> Component* { return field->Get(); };
    return *this;
  }

 private:
  // Parses each text argument into its parameter's type; false (and no call)
  // when the count is off or one does not parse.
  template <class R, class... A, size_t... I>
  static bool CallParsed(Component& c, R (T::*m)(A...), const std::vector<std::string>& args,
                         std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) return false;
    std::tuple<std::decay_t<A>...> parsed;
    if (!(detail::ParseArg(args[I], std::get<I>(parsed)) && ...)) return false;
    (static_cast<T&>(c).*m)(std::get<I>(parsed)...);
    return true;
  }

  TypeInfo& info;
};

/// Registers T (once) by calling its static Reflect.
template <class T>
void RegisterType() {
  TypeRegistry& r = TypeRegistry::Global();
  if (r.Find(T::kTypeName)) return;
  TypeInfo& info = r.Add(T::kTypeName);
  info.create = []() -> std::unique_ptr<Component> {
    auto c = std::make_unique<T>();
    c->callbackMask = T::template CallbacksOf<T>();
    return c;
  };
  TypeBuilder<T> b(info);
  T::Reflect(b);
}

}  // namespace engine

#define FIELD(f) Field(#f, &std::remove_reference_t<decltype(t)>::Type::f)
#define METHOD(m) Method(#m, &std::remove_reference_t<decltype(t)>::Type::m)
