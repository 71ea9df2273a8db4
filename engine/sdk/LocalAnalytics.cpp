/*
 * Turns each event into one line of JSON and appends it to a file held open until a failure or
 * destruction. Both LogEvent overloads pass through ToLine and WriteLine; the first failure nulls
 * `out`, which turns later writes into no-ops.
 */
#include "engine/sdk/LocalAnalytics.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::string ToLine(const nlohmann::json& j) {
  // Names come from game code and content; bad UTF-8 is replaced, never thrown on.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}
}  // namespace

LocalAnalytics::LocalAnalytics(const std::filesystem::path& dataDir) : file(dataDir / kFileName) {
  out = std::fopen(file.c_str(), "ae");  // append; close on exec
  if (!out) Fail("cannot open");
}

LocalAnalytics::~LocalAnalytics() {
  if (out) std::fclose(out);
}

void LocalAnalytics::LogEvent(const std::string& name) {
  WriteLine(ToLine({{"event", name}, {"params", nlohmann::json::object()}}));
}

void LocalAnalytics::LogEvent(const std::string& name, const std::string& paramName, int value) {
  WriteLine(ToLine({{"event", name}, {"params", {{paramName, value}}}}));
}

void LocalAnalytics::WriteLine(const std::string& line) {
  if (!out) return;
  // A short write or a failed flush both count as failure, since buffered data may meet a full
  // disk only when flushed.
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || std::fflush(out) != 0) {
    Fail("cannot write");
  }
}

void LocalAnalytics::Fail(const char* what) {
  // errno is read first because fclose may overwrite it.
  std::string why = std::error_code(errno, std::generic_category()).message();
  if (out) {
    std::fclose(out);
    out = nullptr;
  }
  Log::Error("analytics: ", what, " ", file.string(), ": ", why, "; events are dropped");
}

}  // namespace engine
