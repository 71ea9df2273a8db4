#pragma once
// The HTTP client of the web build, over emscripten_fetch (the browser's
// XMLHttpRequest). The browser moves transfers on between frames and calls
// back on the main thread; the callbacks only note what happened, and Poll
// turns that into finished requests, so results still appear only in a Poll.
//
// What the browser decides and this client checks after the fact:
// - certificates are the browser's own store (`caBundle` does not apply);
// - redirects are followed by the browser, which cannot be told to stop at
//   `maxRedirects` or to stay on the loopback interface; a request whose final
//   address is not https (or not local, with `loopbackOnly`) fails and keeps
//   no body;
// - another origin answers only with CORS headers that allow the page.
// Sizes are capped while the bytes arrive (the announced length, then the
// progress), times by the frame: the whole request, the wait for the first
// answer (`connectTimeoutMs`) and stalls.

#include <memory>
#include <vector>

#include "engine/net/HttpClient.h"

namespace engine {

class FetchHttpClient final : public HttpClient {
 public:
  explicit FetchHttpClient(HttpSettings settings = {});
  ~FetchHttpClient() override;

 protected:
  void Begin(std::shared_ptr<HttpRequest> request) override;
  void PollTransfers() override;
  size_t Transfers() const override { return active.size(); }

 private:
  struct Transfer;
  /// Stops the browser's transfer and frees it; safe at any point of it.
  static void Close(Transfer& t);

  std::vector<std::unique_ptr<Transfer>> active;
};

}  // namespace engine
