#pragma once
// The messaging and social providers of the desktop and headless builds. They
// reach no service: the dependency check reports available (or the status a
// test sets), a registration token is issued once handlers subscribe, no
// message ever arrives unless one is handed in, and the social SDK only
// records what it was asked. Replies go through the main-thread queue, as a
// real SDK's callbacks would arrive from its own threads.

#include <string>
#include <vector>

#include "engine/sdk/Messaging.h"
#include "engine/sdk/Social.h"

namespace engine {

class MainThreadQueue;

class LocalMessaging : public Messaging {
 public:
  explicit LocalMessaging(MainThreadQueue& queue) : queue(queue) {}

  void CheckAndFixDependencies(std::function<void(const DependencyStatus&)> done) override;
  void OnTokenReceived(std::function<void(const std::string& token)> handler) override;
  void OnMessageReceived(std::function<void(const Message&)> handler) override;

  /// What later dependency checks report.
  void SetDependencyStatus(DependencyStatus status) { dependencies = std::move(status); }
  /// Delivers a message to the subscribed handler, as if pushed.
  void Push(Message message);

 private:
  MainThreadQueue& queue;
  DependencyStatus dependencies{true, "Available"};
  std::function<void(const Message&)> messageHandler;
};

class LocalSocial : public Social {
 public:
  explicit LocalSocial(MainThreadQueue& queue) : queue(queue) {}

  bool IsInitialized() const override { return initialized; }
  void Initialize(std::function<void()> done) override;
  void ActivateApp() override { ++activations; }

  int Activations() const { return activations; }
  int Initializations() const { return initializations; }

 private:
  MainThreadQueue& queue;
  bool initialized = false;
  int initializations = 0;
  int activations = 0;
};

}  // namespace engine
