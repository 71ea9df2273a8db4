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

}  // namespace game::Settings
