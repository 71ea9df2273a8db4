/*
 * Appends each request to one shared event list that TakeEvents hands over and empties, while
 * queries read plain settings.
 */
#include "engine/device/HeadlessDevice.h"

#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

HeadlessDevice::HeadlessDevice(std::filesystem::path dataDir_, int width, int height)
    : dataDir(std::move(dataDir_)) {
  SetScreenSize(width, height);
  // Real platforms hand out an existing directory; match that so stores can write at once.
  std::error_code ec;
  // An empty path creates nothing. The error_code overload reports failure without throwing, so
  // construction goes on after the log line.
  if (!dataDir.empty()) std::filesystem::create_directories(dataDir, ec);
  if (ec) Log::Error("device: cannot create data directory ", dataDir.string(), ": ", ec.message());
}

void HeadlessDevice::Vibrate(int milliseconds) { events.emplace_back("vibrate", milliseconds); }

void HeadlessDevice::ShowToast(const std::string& text) { events.emplace_back("toast", text); }

// Keeps the latest state for ScreenKeptAwake and also records every call, even one that repeats
// the current state.
void HeadlessDevice::KeepScreenAwake(bool on) {
  keepAwake = on;
  events.emplace_back("keep_awake", on ? 1 : 0);
}

void HeadlessDevice::OpenURL(const std::string& url) { events.emplace_back("open_url", url); }

std::vector<DeviceEvent> HeadlessDevice::TakeEvents() { return std::exchange(events, {}); }

void HeadlessDevice::SetScreenSize(int width, int height) {
  screen = {static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace engine
