#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

namespace {
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
}  // namespace

void Log::SetSink(Sink sink) { CurrentSink() = std::move(sink); }

void Log::Write(LogLevel level, const std::string& line) {
  if (auto& sink = CurrentSink()) {
    sink(level, line);
    return;
  }
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
}

}  // namespace engine
