#pragma once
// The promotion catalogue as the game reads it: a JSON object whose
// "GameDetails" lists game entries and whose "VideoPromotionDetails" lists
// video entries, each field one array element read by its position, and the
// rule for the names it gives to cache files.
//
// A document is refused as a whole when it is not an object or when either list
// is present with the wrong type (not an array, an entry that is not an object,
// an entry's field list that is not an array). A single entry with fewer
// elements than its fields is passed over. Nothing here touches files.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game::Catalogue {

inline constexpr const char* kGameDetails = "GameDetails";
inline constexpr const char* kVideoPromotionDetails = "VideoPromotionDetails";
inline constexpr const char* kGameFields = "packagename_imagename_gamename";
inline constexpr const char* kVideoFields = "packagename_videoname_gamename_url";
/// Longest image or video name taken for a cache file.
inline constexpr size_t kMaxNameLength = 128;

struct GameEntry {
  std::string packageName, imageName, gameName;
};
struct VideoEntry {
  std::string packageName, videoName, gameName, url;
};

/// Parses catalogue text; false with `error` set when it is not JSON or is refused.
bool Parse(std::string_view text, nlohmann::json& out, std::string& error);
/// Checks a parsed document's shape; false with `error` naming the first fault.
bool Check(const nlohmann::json& doc, std::string& error);
/// A field as text: a string's content, any other value in its printed form.
std::string FieldText(const nlohmann::json& value);
/// The usable game entries, in order (entries too short are passed over).
std::vector<GameEntry> GameEntries(const nlohmann::json& doc);
/// The usable video entries, in order.
std::vector<VideoEntry> VideoEntries(const nlohmann::json& doc);
/// Whether `name` can name a file inside its cache folder: not empty, not over
/// kMaxNameLength, no path separator, no NUL or control character, not "." or
/// "..". Anything else could write outside the folder and is refused.
bool IsSafeFileName(std::string_view name);

}  // namespace game::Catalogue
