/*
 * Resolves component types, fields and methods by name and turns a binding given as text into a
 * real method call. Lookups scan linearly and yield the first match or null. InvokeBinding finds
 * the target object, then its component, then the method's descriptor, whose stored call converts
 * the text arguments through the ParseArg overloads.
 */
#include "engine/core/TypeRegistry.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"

namespace engine {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
  // Built on first use, so types can register during static initialization of other code.
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  for (auto& t : types)
    if (t->name == name) return t.get();
  return nullptr;
}

// Does not look for an existing entry of that name; RegisterType checks with Find first, since a
// second entry would be hidden behind the first. Each TypeInfo has its own allocation, so the
// returned reference stays valid while the vector grows.
TypeInfo& TypeRegistry::Add(const std::string& name) {
  types.push_back(std::make_unique<TypeInfo>());
  types.back()->name = name;
  return *types.back();
}

bool InvokeBinding(const MethodBinding& binding) {
  GameObject* go = binding.target.Get();
  size_t dot = binding.method.find('.');
  if (!go || dot == std::string::npos) {
    Log::Error("binding ", binding.method, ": target object is gone or the method is not Type.Method");
    return false;
  }
  // Splits at the first dot: "Panel.Show" gives "Panel" and "Show", and any later dot stays in the
  // method name.
  std::string typeName = binding.method.substr(0, dot);
  std::string methodName = binding.method.substr(dot + 1);
  Component* c = go->GetComponentByTypeName(typeName);
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  const MethodInfo* m = type ? type->FindMethod(methodName) : nullptr;
  if (!c || !m) {
    Log::Error("binding ", binding.method, ": ", go->Path(), " has no such component or method");
    return false;
  }
  if (!m->call(*c, binding.args)) {
    Log::Error("binding ", binding.method, ": bad arguments");
    return false;
  }
  return true;
}

namespace detail {
bool ParseArg(const std::string& text, int& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed, so "12px" fails although 12 was parsed. Empty text and
  // overflow fail through the error code.
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}
bool ParseArg(const std::string& text, float& out) {
  char* end = nullptr;
  // With no number to read, strtof leaves end at the start, which for empty text is also its end;
  // hence the separate empty test below.
  out = std::strtof(text.c_str(), &end);
  // "inf", "nan" and values past the float range are no argument a method means.
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}
bool ParseArg(const std::string& text, bool& out) {
  // The comma expression stores the value and then returns true for success, also when the value
  // stored is false.
  if (text == "true" || text == "1") return out = true, true;
  if (text == "false" || text == "0") return out = false, true;
  return false;
}
bool ParseArg(const std::string& text, std::string& out) {
  out = text;
  return true;
}
}  // namespace detail

}  // namespace engine
