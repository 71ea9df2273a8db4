#pragma once
// One request the game made of the device, as the headless device records it:
// {"vibrate", 25}, {"toast", "Check your internet connection..!"},
// {"open_url", "market://details?id=..."}, {"keep_awake", 1}.

#include <ostream>
#include <string>

namespace engine {

struct DeviceEvent {
  std::string kind;
  std::string text;  // toast text, address; empty otherwise
  int value = 0;     // milliseconds, on/off; 0 otherwise

  DeviceEvent() = default;
  DeviceEvent(std::string kind_, int value_) : kind(std::move(kind_)), value(value_) {}
  DeviceEvent(std::string kind_, std::string text_)
      : kind(std::move(kind_)), text(std::move(text_)) {}
  bool operator==(const DeviceEvent&) const = default;
};

/// Readable form for test failures and logs: vibrate(25), toast("...").
inline std::ostream& operator<<(std::ostream& os, const DeviceEvent& e) {
  os << e.kind << '(';
  if (e.text.empty()) {
    os << e.value;
  } else {
    os << '"' << e.text << '"';
  }
  return os << ')';
}

}  // namespace engine
