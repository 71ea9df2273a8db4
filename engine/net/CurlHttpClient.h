#pragma once
// The HTTP client over libcurl's multi interface: the desktop's and the
// headless runs'. Sockets are read in Poll, never waited on, except in
// WaitForActivity. With `loopbackOnly` every socket curl opens, redirects
// included, is checked to be a loopback one.

#include <memory>
#include <vector>

#include "engine/net/HttpClient.h"

namespace engine {

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpSettings settings = {});
  ~CurlHttpClient() override;

  /// Waits on the transfers' sockets (curl_multi_poll), then polls.
  void WaitForActivity(int timeoutMs) override;

 protected:
  void Begin(std::shared_ptr<HttpRequest> request) override;
  void PollTransfers() override;
  size_t Transfers() const override { return active.size(); }

 private:
  struct Transfer;
  void Remove(Transfer& t);

  void* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> active;
};

}  // namespace engine
