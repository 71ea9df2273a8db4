#pragma once
// The promotion catalogue as the game reads it: a JSON object whose
// "GameDetails" lists game entries and whose "VideoPromotionDetails" lists
// video entries, each field one array element read by its position, and the
// rule for the names it gives to cache files.
//
// Only a body that is not JSON at all is refused. A document that parses is
// read for what it holds: an entry of the wrong shape (not an object, its field
// list missing or not an array, fewer elements than its fields) and a list
// that is not an array hold no usable entry and are passed over, and Faults()
// names them for the log. Nothing here touches files.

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

/// Parses catalogue text; false with `error` set when it is not JSON.
bool Parse(std::string_view text, nlohmann::json& out, std::string& error);
/// What in a parsed document is passed over, one line per list or entry
/// ("GameDetails[2]: ... is not an array"); empty when every entry is usable.
std::vector<std::string> Faults(const nlohmann::json& doc);
/// A field as text: a string's content, any other value in its printed form.
std::string FieldText(const nlohmann::json& value);
/// The usable game entries, in order.
std::vector<GameEntry> GameEntries(const nlohmann::json& doc);
/// The usable video entries, in order.
std::vector<VideoEntry> VideoEntries(const nlohmann::json& doc);
/// Whether `name` can name a file inside its cache folder: not empty, not over
/// kMaxNameLength, no path separator, no NUL or control character, not "." or
/// "..". Anything else could write outside the folder and is refused.
bool IsSafeFileName(std::string_view name);

}  // namespace game::Catalogue
