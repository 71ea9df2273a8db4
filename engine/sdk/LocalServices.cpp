/*
 * Answers messaging and social requests with work posted to the main-thread queue instead of
 * calling the handlers directly.
 */
#include "engine/sdk/LocalServices.h"

#include <random>

#include "engine/core/MainThreadQueue.h"

namespace engine {

void LocalMessaging::CheckAndFixDependencies(std::function<void(const DependencyStatus&)> done) {
  // The status is copied now, so a later SetDependencyStatus does not alter a reply already
  // queued.
  queue.Post([done = std::move(done), status = dependencies] {
    if (done) done(status);
  });
}

void LocalMessaging::OnTokenReceived(std::function<void(const std::string& token)> handler) {
  if (!handler) return;
  // A fresh token per subscription, like a registration of this install.
  std::random_device entropy;
  std::string token;
  for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[entropy() % 16];
  queue.Post([handler = std::move(handler), token] { handler(token); });
}

void LocalMessaging::OnMessageReceived(std::function<void(const Message&)> handler) {
  messageHandler = std::move(handler);
}

void LocalMessaging::Push(Message message) {
  if (!messageHandler) return;
  // Copying the handler ties the message to whoever was subscribed at the push, even if replaced
  // since.
  queue.Post([handler = messageHandler, message = std::move(message)] { handler(message); });
}

void LocalSocial::Initialize(std::function<void()> done) {
  // Counts requests at the call; `initialized` turns true only when the queued work runs.
  ++initializations;
  queue.Post([this, done = std::move(done)] {
    initialized = true;
    if (done) done();
  });
}

}  // namespace engine
