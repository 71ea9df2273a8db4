#pragma once
// HTTPS GET for the game, over libcurl's multi interface. Nothing blocks:
// requests are started at once and moved on by Poll, which the frame calls in
// its first phase, so any number can be in flight without holding a frame.
// A finished request wakes the routine waiting on it, which resumes in the
// same frame's routine phase.
//
// Rules callers may rely on:
// - HTTPS only, redirects included; certificates and host names are verified
//   against the system's CA store, or only against `caBundle` when it is set.
// - Every request has its caps (HttpLimits): size, time, stalls, redirects.
// - While the device reports no network, requests fail without a connection.
// - With `loopbackOnly` (headless runs) nothing but 127.0.0.1, ::1 and
//   localhost is ever connected to; other hosts fail at once.
// - Main thread only. Results are seen only after a Poll.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpWait.h"

namespace engine {

struct HttpSettings {
  /// PEM file of the only CAs to trust; empty trusts the system's store.
  std::filesystem::path caBundle;
  /// Connect to the loopback interface only (headless runs never leave it).
  bool loopbackOnly = false;
  /// Whether the device has network now; unset counts as always.
  std::function<bool()> reachable;
};

class HttpClient final : public FrameSystem {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Starts a GET of `url`; the request is done after some later Poll.
  std::shared_ptr<HttpRequest> Start(const std::string& url, const HttpLimits& limits = {});
  /// The same, awaitable: `auto request = co_await http.Get(url);`
  HttpWait Get(const std::string& url, const HttpLimits& limits = {}) { return HttpWait(Start(url, limits)); }

  /// Moves every request on without waiting and finishes those that are done.
  void Poll();
  /// Waits up to `timeoutMs` for socket activity of the requests in flight (an
  /// event wait, for loops with nothing else to do: tests, tools), then polls.
  void WaitForActivity(int timeoutMs);
  /// Requests started and not yet done.
  size_t InFlight() const { return active.size() + failed.size(); }

  const HttpSettings& Settings() const { return settings; }

  /// Frame phase 1.
  void ApplyInput() override { Poll(); }

 private:
  struct Transfer;
  void Finish(HttpRequest& request);
  void Remove(Transfer& t);

  HttpSettings settings;
  void* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> active;
  std::vector<std::shared_ptr<HttpRequest>> failed;  // refused before any connection; finished at the next poll
};

}  // namespace engine
