#pragma once
// The device of tests and the scenario driver: no hardware, every request
// recorded in order so a test or a `dump events` can see what the game asked for.
// Queries (screen, network, package id, data dir) answer from settings and are
// not recorded.

#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceEvent.h"

namespace engine {

class HeadlessDevice : public Device {
 public:
  /// A device whose data directory is `dataDir` (created if missing) and whose
  /// screen is `width` × `height` pixels.
  explicit HeadlessDevice(std::filesystem::path dataDir, int width = 1080, int height = 1920);

  void Vibrate(int milliseconds) override;
  void ShowToast(const std::string& text) override;
  void KeepScreenAwake(bool on) override;
  Vec2 ScreenSize() const override { return screen; }
  bool IsNetworkReachable() const override { return network; }
  std::string PackageId() const override { return packageId; }
  /// Records the address; nothing is opened.
  void OpenURL(const std::string& url) override;
  std::filesystem::path DataDir() const override { return dataDir; }

  /// Returns the requests recorded since the last call and forgets them.
  std::vector<DeviceEvent> TakeEvents();
  /// Switches reachability (the driver's `network on|off`).
  void SetNetwork(bool reachable) { network = reachable; }
  /// Changes the answer of ScreenSize().
  void SetScreenSize(int width, int height);
  /// Changes the answer of PackageId().
  void SetPackageId(std::string id) { packageId = std::move(id); }
  /// Whether the game last asked to keep the screen awake.
  bool ScreenKeptAwake() const { return keepAwake; }

 private:
  std::filesystem::path dataDir;
  Vec2 screen;
  bool network = true;
  bool keepAwake = false;
  std::string packageId = kDefaultPackageId;
  std::vector<DeviceEvent> events;
};

}  // namespace engine
