#pragma once
// The push-messaging side of the analytics service: a check of the service's
// dependencies, and the notifications of a registration token and of incoming
// messages. Every callback runs on the main thread (providers hand them over
// through the MainThreadQueue). A registration token is a credential: it is
// never logged or stored by the game.

#include <functional>
#include <string>

namespace engine {

class Messaging {
 public:
  /// What the dependency check found; `available` or the name of a failure.
  struct DependencyStatus {
    bool available = false;
    std::string name;
  };
  struct Message {
    std::string from;
    std::string body;
  };

  virtual ~Messaging() = default;
  /// Checks (and where it can, fixes) the service's dependencies; `done` gets the result.
  virtual void CheckAndFixDependencies(std::function<void(const DependencyStatus&)> done) = 0;
  /// Handlers of the messaging notifications; an empty one unsubscribes.
  virtual void OnTokenReceived(std::function<void(const std::string& token)> handler) = 0;
  virtual void OnMessageReceived(std::function<void(const Message&)> handler) = 0;
};

}  // namespace engine
