/*
 * Appends each event to one list, with no parameters or a single name-value pair, and hands that
 * list over whole, leaving it empty.
 */
#include "engine/sdk/RecordingAnalytics.h"

#include <utility>

namespace engine {

void RecordingAnalytics::LogEvent(const std::string& name) { events.push_back({name, {}}); }

void RecordingAnalytics::LogEvent(const std::string& name, const std::string& paramName,
                                  int value) {
  events.push_back({name, {{paramName, value}}});
}

std::vector<AnalyticsEvent> RecordingAnalytics::TakeEvents() { return std::exchange(events, {}); }

}  // namespace engine
