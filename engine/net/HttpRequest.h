#pragma once
// One HTTPS GET in flight or finished, shared by the client that drives it and
// whoever asked for it. Read it on the main thread only; it changes only inside
// HttpClient::Poll (the frame's first phase), never behind the caller's back.
//
// A request is done exactly once, with either an error text (network error,
// refused certificate, timeout, size cap, HTTP error status) or a body. Ok()
// is the one test callers need.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct RoutineEntry;

/// What one request may take. Every download names its own caps.
struct HttpLimits {
  /// The body may not grow past this; a longer answer is cut off with an error.
  size_t maxBytes = 1u << 20;
  /// The whole request, connection to last byte.
  long timeoutMs = 30000;
  long connectTimeoutMs = 10000;
  /// Below one byte a second for this long counts as a stall and ends it.
  long stallSeconds = 10;
  int maxRedirects = 3;
};

/// Where a body goes instead of into memory (a file, for large downloads):
/// called on the main thread, inside Poll, with each piece as it arrives.
/// Returning false ends the request with "the body could not be stored".
using BodySink = std::function<bool(std::string_view piece)>;

class HttpRequest {
 public:
  HttpRequest(std::string url, HttpLimits limits) : url(std::move(url)), limits(limits) {}

  const std::string& Url() const { return url; }
  const HttpLimits& Limits() const { return limits; }
  bool Done() const { return done; }
  /// Done, no error and a 2xx status.
  bool Ok() const { return done && error.empty(); }
  /// The HTTP status of the last response (0 when none arrived).
  int Status() const { return status; }
  /// The body, unless a BodySink took it.
  const std::string& Body() const { return body; }
  /// Body bytes received so far (also those a BodySink took).
  size_t Received() const { return received; }
  /// Empty unless the request failed; an HTTP error status reads "HTTP error 404".
  const std::string& Error() const { return error; }
  /// Drops the request; the client lets go of its connection at the next poll.
  void Cancel() { cancelled = true; }
  bool Cancelled() const { return cancelled; }

 private:
  friend class HttpClient;
  friend class HttpWait;
  std::string url;
  HttpLimits limits;
  bool done = false;
  bool cancelled = false;
  bool overCap = false;
  bool sinkFailed = false;
  int status = 0;
  size_t received = 0;
  BodySink sink;
  std::string body;
  std::string error;
  RoutineEntry* waiter = nullptr;  // a routine parked on it (HttpWait)
};

}  // namespace engine
