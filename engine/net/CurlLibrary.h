#pragma once
// libcurl reached through a table of its functions, filled from the shared
// library the first time a request needs it. A run that never downloads (every
// headless run without a catalogue host) then never maps libcurl and the many
// libraries it pulls in, which is most of its start-up. The library name is
// fixed in code (CurlHttpClient::kLibrary), never read from input.

#include <curl/curl.h>

#include <string>

namespace engine {

// The functions the table holds, each named without its "curl_" prefix; the
// table's slots and the loader's lookups are both made from this one list.
#define ENGINE_CURL_FUNCTIONS(X)                                                  \
  X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_cleanup)      \
  X(easy_strerror) X(multi_init) X(multi_cleanup) X(multi_add_handle)             \
  X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(multi_poll)

class CurlLibrary {
 public:
  /// The loaded library, with curl_global_init done, or null with `error` set
  /// ("HTTPS unavailable: cannot load ..."). Each name is loaded at most once
  /// per process, a failure included; the library stays loaded to the end.
  static const CurlLibrary* Load(const std::string& soname, std::string& error);

#define ENGINE_CURL_SLOT(name) decltype(&curl_##name) name = nullptr;
  ENGINE_CURL_FUNCTIONS(ENGINE_CURL_SLOT)
#undef ENGINE_CURL_SLOT
};

}  // namespace engine
