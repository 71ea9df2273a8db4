#pragma once
// The driver's dumps: one JSON object per `dump` line.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class HeadlessRuntime;
}

namespace app {

class StateDumper {
 public:
  explicit StateDumper(engine::HeadlessRuntime& runtime) : runtime(runtime) {}

  /// `what` is empty (everything), "instances", "prefs", "events", "object /Path"
  /// or "tag TAG". Unknown requests give {"error": ...}.
  nlohmann::json Dump(const std::string& what);

  nlohmann::json Prefs() const;
  nlohmann::json Instances() const;

 private:
  nlohmann::json Header() const;
  /// Adds "prefsSaved" (and "prefsError" when false) to a dump that shows the prefs.
  void SaveState(nlohmann::json& out) const;
  engine::HeadlessRuntime& runtime;
};

}  // namespace app
