/*
 * Runs each request as one curl easy handle inside a shared multi handle, moved on only by
 * polling. Begin() makes the multi handle at first use through Ready() and adds a Transfer;
 * PollTransfers() drops cancelled transfers, lets curl pass bytes to Transfer::Write, and
 * completes those curl reports as done. Curl keeps raw pointers into each Transfer, so Remove()
 * detaches and frees the easy handle before the Transfer is destroyed.
 */
#include "engine/net/CurlHttpClient.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/net/CurlLibrary.h"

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

// Held by unique_ptr so its address stays put when the vector grows: curl stores pointers to it
// and to errorBuffer.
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

CurlHttpClient::CurlHttpClient(HttpSettings s, std::string library)
    : HttpClient(std::move(s)), library(std::move(library)) {}

CurlHttpClient::~CurlHttpClient() {
  // Easy handles must leave the multi handle before it is cleaned up. Without a multi handle
  // nothing was ever added, so the null curl table is not touched.
  while (!active.empty()) {
    active.back()->request->Cancel();
    Remove(*active.back());
  }
  if (multi) curl->multi_cleanup(static_cast<CURLM*>(multi));
}

bool CurlHttpClient::Ready() {
  if (multi) return true;
  // A failure is final for this client: the stored reason refuses later requests without another
  // load or log line.
  if (!unavailable.empty()) return false;
  curl = CurlLibrary::Load(library, unavailable);
  if (curl && !(multi = curl->multi_init())) unavailable = "HTTPS unavailable: curl_multi_init failed";
  if (!unavailable.empty()) Log::Error(unavailable);
  return unavailable.empty();
}

void CurlHttpClient::Begin(std::shared_ptr<HttpRequest> request) {
  if (!Ready()) {
    Refuse(request, unavailable);
    return;
  }
  // Still valid after the move below, which hands over the shared_ptr and not the request it
  // points to.
  const HttpLimits& limits = request->Limits();
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  CURL* e = t->easy = curl->easy_init();
  // Called through a pointer, curl_easy_setopt has no type checks: each value
  // is passed as the type its option reads (long, pointer or curl_off_t).
  const auto set = curl->easy_setopt;
  set(e, CURLOPT_URL, t->request->Url().c_str());
  set(e, CURLOPT_PROTOCOLS_STR, "https");
  set(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(e, CURLOPT_FOLLOWLOCATION, 1L);
  set(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
  set(e, CURLOPT_SSL_VERIFYPEER, 1L);
  set(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!Settings().caBundle.empty()) {
    set(e, CURLOPT_CAINFO, Settings().caBundle.c_str());
    set(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(e, CURLOPT_NOSIGNAL, 1L);
  set(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeoutMs));
  set(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
  set(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
  set(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  set(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  set(e, CURLOPT_WRITEDATA, t.get());
  set(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  set(e, CURLOPT_PRIVATE, t.get());
  if (Settings().loopbackOnly) set(e, CURLOPT_OPENSOCKETFUNCTION, &OpenLoopbackSocket);
  // Nothing is sent yet; the transfer starts with the next multi_perform.
  curl->multi_add_handle(static_cast<CURLM*>(multi), e);
  active.push_back(std::move(t));
}

void CurlHttpClient::Remove(Transfer& t) {
  curl->multi_remove_handle(static_cast<CURLM*>(multi), t.easy);
  curl->easy_cleanup(t.easy);
  active.erase(std::find_if(active.begin(), active.end(), [&](auto& p) { return p.get() == &t; }));
}

void CurlHttpClient::PollTransfers() {
  // Counting down keeps the index valid, since Remove() shifts only elements already visited.
  // Cancelled requests leave without Complete().
  for (size_t i = active.size(); i-- > 0;)
    if (active[i]->request->Cancelled()) Remove(*active[i]);
  if (active.empty()) return;

  CURLM* m = static_cast<CURLM*>(multi);
  int running = 0;
  curl->multi_perform(m, &running);
  int left = 0;
  while (CURLMsg* msg = curl->multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    long status = 0;
    curl->easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
    // Removing the handle invalidates msg, so the result and status are copied out before
    // Remove().
    const CURLcode code = msg->data.result;
    std::string failure;
    if (code == CURLE_FILESIZE_EXCEEDED)
      MarkOverCap(*t->request);
    else if (code != CURLE_OK)
      failure = t->errorBuffer[0] ? t->errorBuffer : curl->easy_strerror(code);
    // Remove() destroys the Transfer and its share of the request; this copy keeps the request
    // alive for Complete().
    std::shared_ptr<HttpRequest> keep = t->request;
    Remove(*t);
    Complete(*keep, static_cast<int>(status), std::move(failure));
  }
}

void CurlHttpClient::WaitForActivity(int timeoutMs) {
  // With no transfers this returns without waiting, and multi may still be null.
  if (!active.empty()) {
    int fds = 0;
    curl->multi_poll(static_cast<CURLM*>(multi), nullptr, 0, timeoutMs, &fds);
  }
  Poll();
}

}  // namespace engine
