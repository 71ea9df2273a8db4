#pragma once
// The log's lines while a LogCapture lives: it installs itself as the log's
// sink and puts stderr back when it goes. It is the list of the lines kept,
// in order (by default the errors only); At gives any level's lines.
//
//   testing_support::LogCapture errors;
//   ... code that should log one error ...
//   ASSERT_EQ(errors.size(), 1u);
//
//   testing_support::LogCapture all(testing_support::kAllLevels);

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace testing_support {

inline constexpr std::initializer_list<engine::LogLevel> kAllLevels = {
    engine::LogLevel::Info, engine::LogLevel::Warning, engine::LogLevel::Error};

class LogCapture : public std::vector<std::string> {
 public:
  explicit LogCapture(std::initializer_list<engine::LogLevel> kept = {engine::LogLevel::Error}) : kept(kept) {
    engine::Log::SetSink([this](engine::LogLevel level, const std::string& line) {
      every.emplace_back(level, line);
      for (engine::LogLevel k : this->kept)
        if (k == level) {
          push_back(line);
          if (watch) watch(line);
        }
    });
  }
  /// Also hands each kept line to `onLine` as it is logged.
  void Watch(std::function<void(const std::string&)> onLine) { watch = std::move(onLine); }
  /// Every line of `level` so far, kept or not.
  std::vector<std::string> At(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& [l, line] : every)
      if (l == level) out.push_back(line);
    return out;
  }
  ~LogCapture() { engine::Log::SetSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  std::vector<engine::LogLevel> kept;
  std::vector<std::pair<engine::LogLevel, std::string>> every;
  std::function<void(const std::string&)> watch;
};

}  // namespace testing_support
