#pragma once
// The analytics service as the game uses it: named events, optionally with one
// named integer parameter. Sending is fire-and-forget; a provider that cannot
// deliver logs the problem and the game goes on. Main thread only.

#include <string>

namespace engine {

class Analytics {
 public:
  virtual ~Analytics() = default;

  /// Records an event without parameters.
  virtual void LogEvent(const std::string& name) = 0;
  /// Records an event with one integer parameter, e.g. ("Level_7Completed", "LevelNumber", 7).
  virtual void LogEvent(const std::string& name, const std::string& paramName, int value) = 0;
};

}  // namespace engine
