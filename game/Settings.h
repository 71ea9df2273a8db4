#pragma once
// The few fixed identifiers the game names as settings. Defaults here; the apps
// may override them from the command line.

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
