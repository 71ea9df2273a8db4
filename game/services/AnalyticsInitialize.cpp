/*
 * Checks the analytics dependencies in Awake and registers the two messaging handlers in Start,
 * both on the first start-up object only. GameStartup::Awake must run before this Awake, or the
 * check is skipped. Without a messaging service neither step does anything.
 */
#include "game/services/AnalyticsInitialize.h"

#include "engine/core/Engine.h"
#include "engine/sdk/Messaging.h"
#include "game/services/GameStartup.h"

namespace game {

using engine::Log;

void AnalyticsInitialize::Awake() {
  if (!GameStartup::IsFirstStartup(GetGameObject())) return;
  auto* messaging = GetEngine().Find<engine::Messaging>();
  if (!messaging) return;
  // The callback holds a Ref instead of a bare this, so an answer that comes after the component
  // is destroyed does not write to it.
  messaging->CheckAndFixDependencies([self = engine::Ref<AnalyticsInitialize>(this)](
                                         const engine::Messaging::DependencyStatus& status) {
    AnalyticsInitialize* me = self.Get();
    if (me && status.available && !me->isAnalyticsInitialized) {
      Log::Info("Analytics dependencies available; analytics initialized");
      me->isAnalyticsInitialized = true;
    } else {
      Log::Error("Could not resolve all analytics dependencies: ", status.name);
    }
  });
}

void AnalyticsInitialize::Start() {
  if (!GameStartup::IsFirstStartup(GetGameObject())) return;
  auto* messaging = GetEngine().Find<engine::Messaging>();
  if (!messaging) return;
  // Static handlers need no component behind them, so they can stay registered after this object
  // is gone.
  messaging->OnTokenReceived(&AnalyticsInitialize::OnTokenReceived);
  messaging->OnMessageReceived(&AnalyticsInitialize::OnMessageReceived);
}

void AnalyticsInitialize::OnTokenReceived(const std::string&) {
  // The token is a credential: that it came is all the log may say.
  Log::Info("Received a messaging registration token");
}

void AnalyticsInitialize::OnMessageReceived(const engine::Messaging::Message& message) {
  Log::Info("Received a new message from: ", message.from);
}

}  // namespace game
