#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

#include "engine/core/Scheduler.h"

namespace engine {

namespace {

bool IsLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

std::string HostOf(const std::string& url) {
  std::string host;
  CURLU* u = curl_url();
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* h = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
    curl_free(h);
  }
  curl_url_cleanup(u);
  return host;
}

// Redirects are checked here too: a loopback-only client opens no socket to
// any other address, whatever the server answers.
curl_socket_t OpenLoopbackSocket(void*, curlsocktype, curl_sockaddr* address) {
  bool loopback = false;
  if (address->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  } else if (address->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  if (!loopback) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype, address->protocol);
}

}  // namespace

struct HttpClient::Transfer {
  std::shared_ptr<HttpRequest> request;
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    HttpRequest& r = *static_cast<Transfer*>(user)->request;
    const size_t n = size * count;
    if (r.body.size() + n > r.limits.maxBytes) {
      r.overCap = true;
      return 0;  // ends the transfer with a write error
    }
    r.body.append(data, n);
    return n;
  }
};

HttpClient::HttpClient(HttpSettings s) : settings(std::move(s)) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  while (!active.empty()) {
    active.back()->request->Cancel();
    Remove(*active.back());
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi));
}

std::shared_ptr<HttpRequest> HttpClient::Start(const std::string& url, const HttpLimits& limits) {
  auto request = std::make_shared<HttpRequest>(url, limits);
  auto refuse = [&](std::string why) {
    request->error = std::move(why);
    failed.push_back(request);
    return request;
  };
  if (settings.reachable && !settings.reachable()) return refuse("network unreachable");
  if (url.rfind("https://", 0) != 0) return refuse("not an https address: " + url);
  if (settings.loopbackOnly && !IsLoopbackHost(HostOf(url)))
    return refuse("only local hosts are reached in this run: " + url);

  auto t = std::make_unique<Transfer>();
  t->request = request;
  CURL* e = t->easy = curl_easy_init();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caBundle.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, settings.caBundle.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits.timeoutMs);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  if (settings.loopbackOnly) curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &OpenLoopbackSocket);
  curl_multi_add_handle(static_cast<CURLM*>(multi), e);
  active.push_back(std::move(t));
  return request;
}

void HttpClient::Finish(HttpRequest& request) {
  request.done = true;
  if (RoutineEntry* w = request.waiter) w->scheduler->Wake(*w);
}

void HttpClient::Remove(Transfer& t) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi), t.easy);
  curl_easy_cleanup(t.easy);
  active.erase(std::find_if(active.begin(), active.end(), [&](auto& p) { return p.get() == &t; }));
}

void HttpClient::Poll() {
  // Refusals finish one poll after they were asked for, as real requests do, so
  // a caller that retries on failure never loops inside one call.
  std::vector<std::shared_ptr<HttpRequest>> refused;
  refused.swap(failed);
  for (auto& r : refused)
    if (!r->cancelled) Finish(*r);

  for (size_t i = active.size(); i-- > 0;)
    if (active[i]->request->cancelled) Remove(*active[i]);
  if (active.empty()) return;

  CURLM* m = static_cast<CURLM*>(multi);
  int running = 0;
  curl_multi_perform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    HttpRequest& r = *t->request;
    long status = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    const CURLcode code = msg->data.result;
    if (r.overCap || code == CURLE_FILESIZE_EXCEEDED) {
      r.error = "response larger than " + std::to_string(r.limits.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
      r.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
    } else if (status < 200 || status >= 300) {
      r.error = "HTTP error " + std::to_string(status);
    }
    if (!r.error.empty()) r.body.clear();
    std::shared_ptr<HttpRequest> keep = t->request;
    Remove(*t);
    Finish(*keep);
  }
}

void HttpClient::WaitForActivity(int timeoutMs) {
  if (!active.empty()) {
    int fds = 0;
    curl_multi_poll(static_cast<CURLM*>(multi), nullptr, 0, timeoutMs, &fds);
  }
  Poll();
}

}  // namespace engine
