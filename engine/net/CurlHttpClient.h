#pragma once
// The HTTP client over libcurl's multi interface: the desktop's and the
// headless runs'. Sockets are read in Poll, never waited on, except in
// WaitForActivity. With `loopbackOnly` every socket curl opens, redirects
// included, is checked to be a loopback one.
//
// libcurl itself is loaded at the first request (CurlLibrary), so a run that
// downloads nothing never maps it. When it cannot be loaded, the reason is
// logged once and every request is refused with it; the game goes on.

#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"

namespace engine {

class CurlLibrary;

class CurlHttpClient final : public HttpClient {
 public:
  /// The shared library loaded at the first request.
  static constexpr const char* kLibrary = "libcurl.so.4";

  /// `library` is loaded instead of kLibrary; only tests name another one.
  explicit CurlHttpClient(HttpSettings settings = {}, std::string library = kLibrary);
  ~CurlHttpClient() override;

  /// Waits on the transfers' sockets (curl_multi_poll), then polls.
  void WaitForActivity(int timeoutMs) override;

 protected:
  void Begin(std::shared_ptr<HttpRequest> request) override;
  void PollTransfers() override;
  size_t Transfers() const override { return active.size(); }

 private:
  struct Transfer;
  /// Loads curl and makes the multi handle at first use; false when curl
  /// cannot be had (logged the first time).
  bool Ready();
  void Remove(Transfer& t);

  std::string library;
  const CurlLibrary* curl = nullptr;
  std::string unavailable;  // why curl cannot be used, once a load failed
  void* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> active;
};

}  // namespace engine
