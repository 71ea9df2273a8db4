#pragma once
// The keys of everything the game keeps between runs of the app, with the
// values they start from. Which writes are flushed at once is decided where
// each key is written.

namespace game::PrefKeys {

// The player's money balance.
inline constexpr const char* kTotalMoney = "TotalMoney";
// The best run: money carried when it first beat the previous best.
inline constexpr const char* kHighScore = "High_Score";
// The level to play next.
inline constexpr const char* kLevelNo = "level_no";
inline constexpr const char* kTotalShield = "total_shield";
inline constexpr const char* kTotalMagnet = "total_magnet";
// Player settings: 1 on, 0 off.
inline constexpr const char* kSound = "sound";
inline constexpr const char* kVibration = "vibration";
// 1 once the first-run initialisation has run.
inline constexpr const char* kInitialValue = "initial value";
// 1 once the player followed the rate-us link.
inline constexpr const char* kRateusStatus = "RateusStatus";
// 1 while the all-levels-completed panel is up.
inline constexpr const char* kAchievementShow = "AchievementShow";
// Where the next promotion video is taken from in the catalogue's list.
inline constexpr const char* kNextGameIndex = "NextGameIndex";

// First values.
inline constexpr int kFirstLevel = 1;
inline constexpr int kFirstBoosterStock = 2;

}  // namespace game::PrefKeys
