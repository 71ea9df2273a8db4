#pragma once
// The HTTP client of a build without network: every request is refused, and
// done at the next poll like any refusal, so the game takes its usual
// "download failed" path.

#include "engine/net/HttpClient.h"

namespace engine {

class NullHttpClient final : public HttpClient {
 public:
  /// The error every request ends with.
  static constexpr const char* kRefusal = "no network in this build";

  using HttpClient::HttpClient;

 protected:
  void Begin(std::shared_ptr<HttpRequest> request) override { Refuse(request, kRefusal); }
  void PollTransfers() override {}
  size_t Transfers() const override { return 0; }
};

}  // namespace engine
