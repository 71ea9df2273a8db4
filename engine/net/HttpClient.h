#pragma once
// HTTPS GET for the game. Nothing blocks: requests are started at once and
// moved on by Poll, which the frame calls in its first phase, so any number
// can be in flight without holding a frame. A finished request wakes the
// routine waiting on it, which resumes in the same frame's routine phase.
//
// This is what the game sees; the runtime takes the build's backend from
// MakeDefaultHttpClient: CurlHttpClient on the desktop and headless,
// FetchHttpClient in the browser. NullHttpClient refuses every request.
//
// Rules callers may rely on, whatever the backend:
// - HTTPS only, redirects included; certificates and host names are verified
//   against the system's CA store, or only against `caBundle` when it is set
//   (in the browser: the browser's own store; `caBundle` does not apply).
// - Every request has its caps (HttpLimits): size, time, stalls, redirects.
// - While the device reports no network, requests fail without a connection.
// - With `loopbackOnly` (headless runs) nothing but 127.0.0.1, ::1 and
//   localhost is ever connected to; other hosts fail at once.
// - A refused request is done at the next Poll, as an answered one would be,
//   never inside Start.
// - Main thread only. Results are seen only after a Poll.

#include <cstddef>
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

class HttpClient : public FrameSystem {
 public:
  explicit HttpClient(HttpSettings settings) : settings(std::move(settings)) {}
  ~HttpClient() override = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Starts a GET of `url`; the request is done after some later Poll. The
  /// rules above that need no connection (network, scheme, host) are checked
  /// here for every backend.
  /// With a `sink`, the body goes there piece by piece instead of into Body()
  /// (the size cap still counts it).
  std::shared_ptr<HttpRequest> Start(const std::string& url, const HttpLimits& limits = {}, BodySink sink = {});
  /// The same, awaitable: `auto request = co_await http.Get(url);`
  HttpWait Get(const std::string& url, const HttpLimits& limits = {}, BodySink sink = {}) {
    return HttpWait(Start(url, limits, std::move(sink)));
  }

  /// Moves every request on without waiting and finishes those that are done.
  void Poll();
  /// Waits up to `timeoutMs` for activity of the requests in flight (an event
  /// wait, for loops with nothing else to do: tests, tools), then polls.
  /// Backends that cannot wait (the browser) only poll.
  virtual void WaitForActivity(int timeoutMs);
  /// Requests started and not yet done.
  size_t InFlight() const { return refused.size() + Transfers(); }

  const HttpSettings& Settings() const { return settings; }

  /// Frame phase 1.
  void ApplyInput() override { Poll(); }

  /// The host part of an https address ("[::1]" keeps its brackets), lower
  /// case; empty when `url` is not one.
  static std::string HostOf(const std::string& url);
  static bool IsLoopbackHost(const std::string& host);

 protected:
  /// Starts a request that passed the checks above.
  virtual void Begin(std::shared_ptr<HttpRequest> request) = 0;
  /// Moves transfers on without waiting: lets go of cancelled ones and calls
  /// Complete for each that ended.
  virtual void PollTransfers() = 0;
  /// Transfers begun and not yet completed or let go of.
  virtual size_t Transfers() const = 0;

  /// Fails `request` without a connection; it is done at the next Poll.
  void Refuse(const std::shared_ptr<HttpRequest>& request, std::string why);
  /// Adds body bytes (to the body, or hands them to the request's sink); false
  /// (and the request marked over its cap, or its sink failed) when they would
  /// take the body past `maxBytes` or the sink refused them: the backend then
  /// ends the transfer.
  static bool Append(HttpRequest& request, const char* data, size_t size);
  /// Marks `request` as cut off at its size cap (a length announced too large).
  static void MarkOverCap(HttpRequest& request);
  /// Ends `request` with the last response's `status` and the transport's
  /// `failure` (empty when the transfer itself went through). The error text
  /// is the same for every backend: the size cap first, then a sink that
  /// failed, then the transport's
  /// reason, then "HTTP error <status>" for a status outside 2xx. A failed
  /// request keeps no body. Wakes the routine waiting on it.
  static void Complete(HttpRequest& request, int status, std::string failure);

 private:
  static void Finish(HttpRequest& request);

  HttpSettings settings;
  std::vector<std::shared_ptr<HttpRequest>> refused;  // finished at the next poll
};

}  // namespace engine
