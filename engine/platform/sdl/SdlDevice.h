#pragma once
// The device of the window build: SDL haptics for vibration (where a device
// has them), toasts through the UI, the screen saver switch, the window's
// size, the system's URL opener and SDL's per-user preference folder.
// Main thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/device/Device.h"

struct SDL_Window;
struct _SDL_Haptic;

namespace engine {

struct SdlDeviceOptions {
  /// The app's own package identifier (store links).
  std::string packageId = Device::kDefaultPackageId;
  /// Saved state, caches and analytics; empty takes SDL's preference folder.
  std::filesystem::path dataDir;
  /// False makes the network read as unreachable (`--network off`).
  bool network = true;
};

class SdlDevice : public Device {
 public:
  /// Hands an address to the system; true if it took it.
  using Opener = std::function<bool(const std::string& url)>;
  using ToastSink = std::function<void(const std::string& text)>;

  /// Opens the first haptic device that can rumble, if there is one, and
  /// settles the data directory (created if missing).
  explicit SdlDevice(SdlDeviceOptions options = {});
  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  /// Rumbles the haptic device; without one the request is only logged.
  void Vibrate(int milliseconds) override;
  /// Passes the text to the toast sink (the UI's toast); logged without one.
  void ShowToast(const std::string& text) override;
  void KeepScreenAwake(bool on) override;
  /// The window's drawable in pixels; 540 × 960 before a window is attached.
  Vec2 ScreenSize() const override;
  bool IsNetworkReachable() const override { return network; }
  std::string PackageId() const override { return packageId; }
  /// Opens http, https and market addresses (see IsOpenableUrl) with the
  /// system's opener, which gets the address as one argument, never through a
  /// shell. Other addresses are refused and logged.
  void OpenURL(const std::string& url) override;
  std::filesystem::path DataDir() const override { return dataDir; }

  /// The window whose size ScreenSize reports.
  void SetWindow(SDL_Window* w) { window = w; }
  /// Where toasts go (the UI system's toast).
  void SetToastSink(ToastSink sink) { toastSink = std::move(sink); }
  /// Replaces the system opener (SDL_OpenURL), e.g. in tests.
  void SetOpener(Opener o) { opener = std::move(o); }
  /// Switches reachability (`--network on|off`, driver scripts).
  void SetNetwork(bool reachable) { network = reachable; }
  /// Whether vibration reaches real haptics.
  bool HasHaptics() const { return haptic != nullptr; }

  /// True for an address the game may open: scheme http, https or market
  /// (any case) followed by "://" and at least one more character, and no
  /// control characters or spaces anywhere.
  static bool IsOpenableUrl(std::string_view url);
  /// SDL's per-user folder for the game's data, or empty if SDL has none.
  static std::filesystem::path DefaultDataDir();

 private:
  std::string packageId;
  std::filesystem::path dataDir;
  bool network = true;
  SDL_Window* window = nullptr;
  _SDL_Haptic* haptic = nullptr;
  bool hapticInitialised = false;
  ToastSink toastSink;
  Opener opener;
};

}  // namespace engine
