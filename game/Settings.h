#pragma once
// The few fixed identifiers the game names as settings, and the settings
// object that carries them into a running game. Defaults here; the apps may
// override them from the command line.

#include <string>

namespace engine {
class Engine;
}

namespace game::Settings {

/// The app's store package identifier (rate link, promotion).
inline constexpr const char* kPackageName = "com.sundaerush.game";

/// The ad network's public sample rewarded-video unit, used while test ads are on.
inline constexpr const char* kSampleRewardedAdUnit = "ca-app-pub-3940256099942544/5224354917";
/// The game's own rewarded-video unit.
inline constexpr const char* kRewardedAdUnit = "sundae-rush/rewarded-video";

/// The host the promotion catalogue, icons and videos come from (HTTPS), set by
/// the build (the SUNDAE_CATALOGUE_HOST CMake setting). The maker's real host
/// goes there for a release; the default reserved name resolves nowhere, so a
/// build without it downloads nothing.
#ifndef SUNDAE_CATALOGUE_HOST
#define SUNDAE_CATALOGUE_HOST "promo.sundaerush.example"
#endif
inline constexpr const char* kCatalogueHost = SUNDAE_CATALOGUE_HOST;
/// The default promotion of the video popup: the maker's game shown with the
/// built-in clip when no cached catalogue video can be shown.
inline constexpr const char* kDefaultPromoTitle = "Cone Tower";
inline constexpr const char* kDefaultPromoPackage = "com.sundaerush.cones";
/// The Android class of the quit plugin.
inline constexpr const char* kQuitPluginClass = "com.sundaerush.quit.QuitPlugin";

}  // namespace game::Settings

namespace game {

/// What the game reads of its configuration. The app that starts the game
/// fills one in (from its command line) and provides it as an engine service,
/// `Provide<GameSettings>`, for as long as the game runs; the components read
/// it through `Of`. A game without one (a test's bare engine) gets the defaults.
struct GameSettings {
  std::string packageName = Settings::kPackageName;
  std::string rewardedAdUnit = Settings::kRewardedAdUnit;
  std::string sampleAdUnit = Settings::kSampleRewardedAdUnit;
  std::string catalogueHost = Settings::kCatalogueHost;
  std::string quitPluginClass = Settings::kQuitPluginClass;
  /// Whether the start-up switches the game's log off, as a release does. The
  /// headless driver keeps it on: its scripts are read with their diagnostics.
  bool switchLogOff = true;
  /// Whether the frame-rate text shows. The settings panel's switch changes it
  /// here, so it holds across scene loads for as long as these settings live.
  bool showFrameRate = false;

  /// The engine's settings, or the defaults when it has none.
  static const GameSettings& Of(const engine::Engine& engine);
};

}  // namespace game
