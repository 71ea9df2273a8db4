#include "engine/net/CurlHttpClient.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace engine {

namespace {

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

struct CurlHttpClient::Transfer {
  std::shared_ptr<HttpRequest> request;
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    // Returning less than given ends the transfer with a write error.
    return Append(*static_cast<Transfer*>(user)->request, data, n) ? n : 0;
  }
};

CurlHttpClient::CurlHttpClient(HttpSettings s) : HttpClient(std::move(s)) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
  while (!active.empty()) {
    active.back()->request->Cancel();
    Remove(*active.back());
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi));
}

void CurlHttpClient::Begin(std::shared_ptr<HttpRequest> request) {
  const HttpLimits& limits = request->Limits();
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  CURL* e = t->easy = curl_easy_init();
  curl_easy_setopt(e, CURLOPT_URL, t->request->Url().c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!Settings().caBundle.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, Settings().caBundle.c_str());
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
  if (Settings().loopbackOnly) curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &OpenLoopbackSocket);
  curl_multi_add_handle(static_cast<CURLM*>(multi), e);
  active.push_back(std::move(t));
}

void CurlHttpClient::Remove(Transfer& t) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi), t.easy);
  curl_easy_cleanup(t.easy);
  active.erase(std::find_if(active.begin(), active.end(), [&](auto& p) { return p.get() == &t; }));
}

void CurlHttpClient::PollTransfers() {
  for (size_t i = active.size(); i-- > 0;)
    if (active[i]->request->Cancelled()) Remove(*active[i]);
  if (active.empty()) return;

  CURLM* m = static_cast<CURLM*>(multi);
  int running = 0;
  curl_multi_perform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    long status = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
    const CURLcode code = msg->data.result;
    std::string failure;
    if (code == CURLE_FILESIZE_EXCEEDED)
      MarkOverCap(*t->request);
    else if (code != CURLE_OK)
      failure = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
    std::shared_ptr<HttpRequest> keep = t->request;
    Remove(*t);
    Complete(*keep, static_cast<int>(status), std::move(failure));
  }
}

void CurlHttpClient::WaitForActivity(int timeoutMs) {
  if (!active.empty()) {
    int fds = 0;
    curl_multi_poll(static_cast<CURLM*>(multi), nullptr, 0, timeoutMs, &fds);
  }
  Poll();
}

}  // namespace engine
