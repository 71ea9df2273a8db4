/*
 * Gives the game's tag strings one spelling each, so a mistyped constant fails to compile where a
 * mistyped string would simply match nothing. The constants are inline, so every source file that
 * includes them refers to the same pointers. They are plain C strings: == between two of them
 * compares addresses, so compare the text through a string type or strcmp.
 */
#pragma once
// Every object tag the game compares or looks up. Tags are compared exactly.

namespace game::Tags {

// Track and stack items.
inline constexpr const char* kCone = "cone";
inline constexpr const char* kCream = "cream";
inline constexpr const char* kObstacle = "obstacle";
inline constexpr const char* kPathCut = "path_cut";
inline constexpr const char* kCreamMachine = "cream_machine";
inline constexpr const char* kCherryMachine = "cherry_machine";
inline constexpr const char* kStrawberryMachine = "strawberry_machine";
inline constexpr const char* kSprinklesMachine = "sprinkles_machine";
inline constexpr const char* kStrawGate = "straw_gate";
inline constexpr const char* kBiscuitGate = "biscuit_gate";
// The capitals are part of the tag: with exact matching, "lid_machine" would be a different tag.
inline constexpr const char* kLidMachine = "LID_machine";

// Run, stage and screens.
inline constexpr const char* kTrail = "trail";
inline constexpr const char* kRainbowPlatform = "rainbow_platform";
inline constexpr const char* kScoreHandTrail = "score_hand_trail";
inline constexpr const char* kMoneyHand = "money_hand";
inline constexpr const char* kHighScore = "high_score";
inline constexpr const char* kScoreBlock = "score_block";
// Spelled with a space, not an underscore, and has to stay that way to match.
inline constexpr const char* kAudienceGroup = "audience group";
inline constexpr const char* kGameOver = "gameover";
inline constexpr const char* kGameQuit = "gamequit";
inline constexpr const char* kPrototype = "prototype";

// Level themes: the tag of the level's object named "platform".
inline constexpr const char* kPlatformBlue = "platform_blue";
inline constexpr const char* kPlatformCyan = "platform_cyan";
inline constexpr const char* kPlatformGreen = "platform_green";
inline constexpr const char* kPlatformOrange = "platform_orange";
inline constexpr const char* kPlatformPink = "platform_pink";
inline constexpr const char* kPlatformPurple = "platform_purple";
inline constexpr const char* kPlatformRed = "platform_red";
inline constexpr const char* kPlatformSkyblue = "platform_skyblue";

}  // namespace game::Tags
