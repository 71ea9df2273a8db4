#pragma once
// The HTTP backend this build has: libcurl on the desktop and headless, the
// browser's fetch in the web build. The runtime calls this instead of naming
// either, so it needs no build switch of its own.

#include <memory>

#include "engine/net/HttpClient.h"

namespace engine {

/// CurlHttpClient, or FetchHttpClient in the web build.
std::unique_ptr<HttpClient> MakeDefaultHttpClient(HttpSettings settings);

}  // namespace engine
