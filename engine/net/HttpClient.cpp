/*
 * Vets each GET before a backend sees it and settles how a request ends. Start hands a new request
 * to Begin or queues it as refused; Poll finishes the queued refusals, then has the backend move
 * its transfers on. Bytes pass through Append, which flags the request when it must stop, and
 * Complete later turns those flags, the transport's reason or the status into one error text. Both
 * ways out go through Finish, which wakes the waiting routine.
 */
#include "engine/net/HttpClient.h"

#include <string_view>
#include <cctype>

#include "engine/core/Scheduler.h"

namespace engine {

std::string HttpClient::HostOf(const std::string& url) {
  static constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return {};
  // Browsers end the authority at a backslash as well as at '/', '?' and '#';
  // reading it the same way keeps "https://other\@127.0.0.1" from passing as local.
  const size_t end = url.find_first_of("/\\?#", kScheme.size());
  // With no delimiter `end` is npos, and npos - 8 still exceeds what is left, so substr takes the
  // rest of the url.
  std::string authority = url.substr(kScheme.size(), end - kScheme.size());
  // The last '@' counts, so "a@b@host" leaves "host".
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return {};
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  for (char& c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7f) return {};  // a parser would drop or reject these
    c = static_cast<char>(std::tolower(u));
  }
  return host;
}

bool HttpClient::IsLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::shared_ptr<HttpRequest> HttpClient::Start(const std::string& url, const HttpLimits& limits, BodySink sink) {
  auto request = std::make_shared<HttpRequest>(url, limits);
  request->sink = std::move(sink);
  // The first failing test names the error: with the network down, even a malformed url reads
  // "network unreachable".
  if (settings.reachable && !settings.reachable())
    Refuse(request, "network unreachable");
  else if (HostOf(url).empty())
    Refuse(request, "not an https address: " + url);
  else if (settings.loopbackOnly && !IsLoopbackHost(HostOf(url)))
    Refuse(request, "only local hosts are reached in this run: " + url);
  else
    Begin(request);
  return request;
}

void HttpClient::Poll() {
  // Refusals finish one poll after they were asked for, as real requests do, so
  // a caller that retries on failure never loops inside one call.
  std::vector<std::shared_ptr<HttpRequest>> due;
  // The swap empties the list first, so a refusal queued while these finish waits for the next
  // Poll and leaves the loop's vector alone.
  due.swap(refused);
  for (auto& r : due)
    if (!r->cancelled) Finish(*r);
  PollTransfers();
}

void HttpClient::WaitForActivity(int) { Poll(); }

void HttpClient::Refuse(const std::shared_ptr<HttpRequest>& request, std::string why) {
  request->error = std::move(why);
  refused.push_back(request);
}

bool HttpClient::Append(HttpRequest& request, const char* data, size_t size) {
  // A piece that would cross the cap is dropped whole: with 90 of 100 bytes received, 10 more fit,
  // while 20 more are refused and `received` stays 90.
  if (request.received + size > request.limits.maxBytes) {
    request.overCap = true;
    return false;
  }
  request.received += size;
  if (!request.sink) {
    request.body.append(data, size);
  } else if (!request.sink(std::string_view(data, size))) {
    request.sinkFailed = true;
    return false;
  }
  return true;
}

void HttpClient::MarkOverCap(HttpRequest& request) { request.overCap = true; }

void HttpClient::Complete(HttpRequest& r, int status, std::string failure) {
  r.status = status;
  if (r.overCap)
    r.error = "response larger than " + std::to_string(r.limits.maxBytes) + " bytes";
  else if (r.sinkFailed)
    r.error = "the body could not be stored";
  else if (!failure.empty())
    r.error = std::move(failure);
  else if (status < 200 || status >= 300)
    r.error = "HTTP error " + std::to_string(status);
  if (!r.error.empty()) r.body.clear();
  r.sink = nullptr;  // lets go of whatever it holds (an open file)
  Finish(r);
}

void HttpClient::Finish(HttpRequest& request) {
  // Set before the wake, since HttpWait cancels a request that is not done when the wait is
  // destroyed.
  request.done = true;
  if (RoutineEntry* w = request.waiter) w->scheduler->Wake(*w);
}

}  // namespace engine
