#pragma once
// The one log of the game and engine. Game diagnostics can be switched off as a
// whole (the start-up object does so for release play); engine errors always go
// through. Tests install a sink to see and expect lines. Every line is written
// with its control characters escaped (a newline as \n, others as \xHH), so
// text from content, downloads or scripts can never split or forge a line.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  /// Writes a game diagnostic line; dropped while the game log is switched off.
  template <class... Args>
  static void Info(const Args&... args) {
    if (gameLogEnabled) Write(LogLevel::Info, Join(args...));
  }
  /// A recoverable problem; always written.
  template <class... Args>
  static void Warning(const Args&... args) {
    Write(LogLevel::Warning, Join(args...));
  }
  /// A failed operation (bad content, unreadable file); always written.
  template <class... Args>
  static void Error(const Args&... args) {
    Write(LogLevel::Error, Join(args...));
  }

  /// The switch for the game's own diagnostic lines.
  static void SetGameLogEnabled(bool on) { gameLogEnabled = on; }
  static bool GameLogEnabled() { return gameLogEnabled; }

  /// Replaces the output (stderr by default); an empty sink restores stderr.
  static void SetSink(Sink sink);

  /// `text` with control characters escaped as a log line writes them.
  static std::string Escaped(std::string_view text);

  template <class... Args>
  static std::string Join(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
  }

 private:
  static void Write(LogLevel level, const std::string& line);
  static inline bool gameLogEnabled = true;
};

}  // namespace engine
