#pragma once
// One analytics event as recorded by the headless provider.

#include <map>
#include <ostream>
#include <string>

namespace engine {

struct AnalyticsEvent {
  std::string name;
  std::map<std::string, int> params;  // empty, or the event's one parameter

  bool operator==(const AnalyticsEvent&) const = default;
};

/// Readable form for test failures: Level_7Completed{LevelNumber=7}.
inline std::ostream& operator<<(std::ostream& os, const AnalyticsEvent& e) {
  os << e.name << '{';
  const char* sep = "";
  for (const auto& [key, value] : e.params) {
    os << sep << key << '=' << value;
    sep = ", ";
  }
  return os << '}';
}

}  // namespace engine
