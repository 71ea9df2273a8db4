#pragma once
// The analytics provider of the desktop build: appends one JSON object per event
// to "analytics.jsonl" in the data directory, e.g.
//   {"event":"Level_7Completed","params":{"LevelNumber":7}}
// Each line is flushed as it is written, so a crash loses at most the event in
// flight. A file that cannot be opened or written is logged once; events are
// then dropped and the game goes on.

#include <cstdio>
#include <filesystem>

#include "engine/sdk/Analytics.h"

namespace engine {

class LocalAnalytics : public Analytics {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  /// Appends to `dataDir`/analytics.jsonl (created if missing).
  explicit LocalAnalytics(const std::filesystem::path& dataDir);
  ~LocalAnalytics() override;
  LocalAnalytics(const LocalAnalytics&) = delete;
  LocalAnalytics& operator=(const LocalAnalytics&) = delete;

  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const std::string& paramName, int value) override;

  /// Where the events go.
  const std::filesystem::path& File() const { return file; }

 private:
  void WriteLine(const std::string& line);
  void Fail(const char* what);

  std::filesystem::path file;
  std::FILE* out = nullptr;  // null once failed: later events are dropped
};

}  // namespace engine
