#include "engine/net/FetchHttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstddef>
#include <cstring>
#include <string>

extern "C" {
// engine/net/FetchHttpClient.js
void sundae_fetch_abort(unsigned id);
int sundae_fetch_final_url_length(unsigned id);
void sundae_fetch_final_url(unsigned id, char* out, int size);
}

namespace engine {

// What the browser's callbacks noted; Poll reads it. The callbacks find the
// transfer through the fetch's userData, which Close clears first.
struct FetchHttpClient::Transfer {
  std::shared_ptr<HttpRequest> request;
  emscripten_fetch_t* fetch = nullptr;
  double startMs = 0;
  double lastActivityMs = 0;
  bool answered = false;  // a status line arrived
  bool ended = false;     // the browser is done with it: success, error or our abort
  bool overCap = false;
  int status = 0;
  std::string failure;
  std::string body;
  std::string finalUrl;

  static Transfer* Of(emscripten_fetch_t* f) { return static_cast<Transfer*>(f->userData); }

  void Abort(emscripten_fetch_t* f) {
    ended = true;
    sundae_fetch_abort(f->id);
  }

  static void OnStateChange(emscripten_fetch_t* f) {
    Transfer* t = Of(f);
    if (!t || f->readyState < 2) return;
    t->answered = true;
    t->status = f->status;
    t->lastActivityMs = emscripten_get_now();
  }

  static void OnProgress(emscripten_fetch_t* f) {
    Transfer* t = Of(f);
    if (!t || t->ended) return;
    t->lastActivityMs = emscripten_get_now();
    // Without streaming, dataOffset is the count loaded so far; totalBytes the
    // announced length (0 when none was).
    const uint64_t cap = t->request->Limits().maxBytes;
    if (f->totalBytes > cap || f->dataOffset + f->numBytes > cap) {
      t->overCap = true;
      t->Abort(f);
    }
  }

  static void OnSuccess(emscripten_fetch_t* f) {
    Transfer* t = Of(f);
    if (!t || t->ended) return;
    t->ended = true;
    t->status = f->status;
    if (f->numBytes > t->request->Limits().maxBytes)
      t->overCap = true;
    else
      t->body.assign(f->data, static_cast<size_t>(f->numBytes));
    const int length = sundae_fetch_final_url_length(f->id);
    t->finalUrl.assign(static_cast<size_t>(length) + 1, '\0');
    sundae_fetch_final_url(f->id, t->finalUrl.data(), length + 1);
    t->finalUrl.resize(static_cast<size_t>(length));
  }

  static void OnError(emscripten_fetch_t* f) {
    Transfer* t = Of(f);
    if (!t || t->ended) return;
    t->ended = true;
    // An HTTP error status is an answer (Complete words it); status 0 is the
    // browser refusing or losing the connection, and it says no more than that.
    t->status = f->status;
    if (f->status == 0) t->failure = "network error (no answer from the server, or not allowed by the browser)";
  }
};

FetchHttpClient::FetchHttpClient(HttpSettings s) : HttpClient(std::move(s)) {}

FetchHttpClient::~FetchHttpClient() {
  for (auto& t : active) Close(*t);
}

void FetchHttpClient::Begin(std::shared_ptr<HttpRequest> request) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->startMs = t->lastActivityMs = emscripten_get_now();
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.userData = t.get();
  attr.onsuccess = &Transfer::OnSuccess;
  attr.onerror = &Transfer::OnError;
  attr.onprogress = &Transfer::OnProgress;
  attr.onreadystatechange = &Transfer::OnStateChange;
  // Time limits are kept by Poll, so each one has its own error text.
  t->fetch = emscripten_fetch(&attr, t->request->Url().c_str());
  if (!t->fetch) {
    t->ended = true;
    t->failure = "the browser could not start the request";
  }
  active.push_back(std::move(t));
}

void FetchHttpClient::Close(Transfer& t) {
  if (!t.fetch) return;
  t.fetch->userData = nullptr;
  if (!t.ended) t.Abort(t.fetch);
  emscripten_fetch_close(t.fetch);
  t.fetch = nullptr;
}

void FetchHttpClient::PollTransfers() {
  const double now = emscripten_get_now();
  for (size_t i = 0; i < active.size();) {
    Transfer& t = *active[i];
    const HttpLimits& limits = t.request->Limits();
    if (t.request->Cancelled()) {
      Close(t);
      active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    std::string failure = t.failure;
    if (!t.ended) {
      if (now - t.startMs > static_cast<double>(limits.timeoutMs))
        failure = "timed out after " + std::to_string(limits.timeoutMs) + " ms";
      else if (!t.answered && now - t.startMs > static_cast<double>(limits.connectTimeoutMs))
        failure = "no answer within " + std::to_string(limits.connectTimeoutMs) + " ms";
      else if (now - t.lastActivityMs > 1000.0 * static_cast<double>(limits.stallSeconds))
        failure = "stalled for " + std::to_string(limits.stallSeconds) + " s";
      else {
        ++i;
        continue;
      }
    }
    Close(t);
    if (failure.empty() && !t.overCap && !t.finalUrl.empty()) {
      // The browser followed any redirects itself; the rules hold for where it ended.
      const std::string host = HostOf(t.finalUrl);
      if (host.empty())
        failure = "redirected to an address that is not https: " + t.finalUrl;
      else if (Settings().loopbackOnly && !IsLoopbackHost(host))
        failure = "redirected away from the local hosts: " + t.finalUrl;
    }
    std::unique_ptr<Transfer> done = std::move(active[i]);
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
    if (done->overCap)
      MarkOverCap(*done->request);
    else if (failure.empty())
      Append(*done->request, done->body.data(), done->body.size());
    Complete(*done->request, done->status, std::move(failure));
  }
}

}  // namespace engine
