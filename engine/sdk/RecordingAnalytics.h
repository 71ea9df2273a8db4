#pragma once
// The analytics provider of tests and the scenario driver: keeps every event in
// memory, in order, until taken.

#include <vector>

#include "engine/sdk/Analytics.h"
#include "engine/sdk/AnalyticsEvent.h"

namespace engine {

class RecordingAnalytics : public Analytics {
 public:
  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const std::string& paramName, int value) override;

  /// Returns the events logged since the last call and forgets them.
  std::vector<AnalyticsEvent> TakeEvents();

 private:
  std::vector<AnalyticsEvent> events;
};

}  // namespace engine
