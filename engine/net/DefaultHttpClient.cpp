/*
 * Chooses the HTTP backend at compile time, so a build includes only one client's header; the curl
 * client gets its default library name.
 */
#include "engine/net/DefaultHttpClient.h"

#if defined(__EMSCRIPTEN__)
#include "engine/net/FetchHttpClient.h"
#else
#include "engine/net/CurlHttpClient.h"
#endif

namespace engine {

std::unique_ptr<HttpClient> MakeDefaultHttpClient(HttpSettings settings) {
#if defined(__EMSCRIPTEN__)
  return std::make_unique<FetchHttpClient>(std::move(settings));
#else
  return std::make_unique<CurlHttpClient>(std::move(settings));
#endif
}

}  // namespace engine
