#pragma once
// Starts the analytics service: checks its dependencies at creation, and when
// first active listens for push-messaging notifications, which it only logs.
// A registration token is a credential and is never logged.

#include <string>

#include "engine/core/Component.h"
#include "engine/sdk/Messaging.h"

namespace game {

class AnalyticsInitialize : public engine::Component {
  ENGINE_COMPONENT(AnalyticsInitialize)
 public:
  bool isAnalyticsInitialized = false;

  void Awake() override;
  void Start() override;

  // The messaging handlers. They only log, so they hold nothing of an object.
  static void OnTokenReceived(const std::string& token);
  static void OnMessageReceived(const engine::Messaging::Message& message);

  static void Reflect(engine::TypeBuilder<AnalyticsInitialize>& t) { t.FIELD(isAnalyticsInitialized); }
};

}  // namespace game
