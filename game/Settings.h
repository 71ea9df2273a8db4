#pragma once
// The few fixed identifiers the game names as settings. Defaults here; the apps
// may override them from the command line.

namespace game::Settings {

/// The app's store package identifier (rate link, promotion).
inline constexpr const char* kPackageName = "com.sundaerush.game";

}  // namespace game::Settings
