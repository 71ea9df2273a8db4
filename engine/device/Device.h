#pragma once
// The phone around the game: haptics, toasts, screen, network, identity, links
// and storage. One implementation per platform plus a headless one that records
// what the game asked for. Main thread only.

#include <filesystem>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Device {
 public:
  /// The store identity the game ships under unless a platform says otherwise.
  static constexpr const char* kDefaultPackageId = "com.sundaerush.game";

  virtual ~Device() = default;

  /// Vibrates for `milliseconds`; a device without haptics does nothing.
  virtual void Vibrate(int milliseconds) = 0;
  /// Shows a short notice near the bottom of the screen.
  virtual void ShowToast(const std::string& text) = 0;
  /// Keeps the screen from dimming and locking while `on`.
  virtual void KeepScreenAwake(bool on) = 0;
  /// Screen size in pixels (width, height).
  virtual Vec2 ScreenSize() const = 0;
  /// Whether some network interface is up (not whether a host answers).
  virtual bool IsNetworkReachable() const = 0;
  /// The app's own package identifier, as used in store links.
  virtual std::string PackageId() const = 0;
  /// Hands an address (web page, store link) to the system. Implementations pass
  /// it as one argument to the opener and never through a shell.
  virtual void OpenURL(const std::string& url) = 0;
  /// The app's persistent data directory (preferences, caches, analytics).
  virtual std::filesystem::path DataDir() const = 0;
};

}  // namespace engine
