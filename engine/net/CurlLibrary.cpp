#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace engine {

namespace {

struct Loaded {
  CurlLibrary library;
  std::string error;  // empty when the library is usable
};

// Keeps only the first missing name, so all symbols can be bound in a row and checked once
// afterwards.
template <class Fn>
bool Bind(void* handle, const char* name, Fn& slot, std::string& missing) {
  slot = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!slot && missing.empty()) missing = name;
  return slot != nullptr;
}

Loaded Open(const std::string& soname) {
  Loaded out;
  const std::string prefix = "HTTPS unavailable: cannot load " + soname;
  // RTLD_LOCAL: curl's symbols serve this table only, never other code's lookups.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    out.error = prefix + " (" + (why ? why : "unknown error") + ")";
    return out;
  }
  CurlLibrary& c = out.library;
  std::string missing;
#define ENGINE_CURL_BIND(name) Bind(handle, "curl_" #name, c.name, missing);
  ENGINE_CURL_FUNCTIONS(ENGINE_CURL_BIND)
#undef ENGINE_CURL_BIND
  if (!missing.empty()) {
    out.error = prefix + " (no symbol " + missing + ")";
    dlclose(handle);
    return out;
  }
  if (const CURLcode code = c.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    out.error = "HTTPS unavailable: " + soname + " did not start (" + c.easy_strerror(code) + ")";
  // Once initialised, curl is never unloaded: its global state outlives any client.
  return out;
}

}  // namespace

const CurlLibrary* CurlLibrary::Load(const std::string& soname, std::string& error) {
  // curl_global_init is not thread-safe; the lock also makes the load once per name.
  static std::mutex mutex;
  static std::map<std::string, Loaded> loaded;
  std::lock_guard lock(mutex);
  auto it = loaded.find(soname);
  // Map nodes do not move, so pointers returned earlier stay valid as other names are added.
  if (it == loaded.end()) it = loaded.emplace(soname, Open(soname)).first;
  // Also clears the caller's string on success, which Ready() tests.
  error = it->second.error;
  return error.empty() ? &it->second.library : nullptr;
}

}  // namespace engine
