#pragma once
// libcurl reached through a table of its functions, filled from the shared
// library the first time a request needs it. A run that never downloads (every
// headless run without a catalogue host) then never maps libcurl and the many
// libraries it pulls in, which is most of its start-up. The library name is
// fixed in code (CurlHttpClient::kLibrary), never read from input.

#include <curl/curl.h>

#include <string>

namespace engine {

class CurlLibrary {
 public:
  /// The loaded library, with curl_global_init done, or null with `error` set
  /// ("HTTPS unavailable: cannot load ..."). Each name is loaded at most once
  /// per process, a failure included; the library stays loaded to the end.
  static const CurlLibrary* Load(const std::string& soname, std::string& error);

  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
};

}  // namespace engine
