#pragma once
// The promotion catalogue and its cache. The one live object downloads the
// catalogue of the maker's other games from the catalogue host, keeps it under
// the data directory, downloads the icon of every game and the video of every
// video entry into the cache, deletes the cached files the current catalogue
// no longer names, and answers where a cached video is. It survives scene
// loads; a second one destroys itself at creation.
//
// Cache, under the data directory (plain text concatenation):
//   /Resources/gamespromotion.json     the last catalogue, bytes as received
//   /Resources/Icons/<image>.jpg       one icon per image name, re-encoded JPEG
//   /Resources/Videos/<video>.mp4      one video per video name, bytes as received
// Whether a file is cached is only whether it exists as a regular file. Every
// file is written to a fresh temporary name and renamed, so the cache never
// holds part of a file; the cache's folders and files are never reached
// through a link (game/promo/PromoCache.h has the rules).
//
// What the catalogue controls is checked before it reaches the disk: names that
// could leave their folder are refused, video addresses must be https, every
// download has a size cap (catalogue 1 MiB, icon 4 MiB, video 64 MiB) and a
// time limit, and an icon that does not decode is not stored. A video streams
// to a temporary file on disk and is kept only when its layout is a whole MP4
// (engine/video/Mp4Layout.h). A catalogue that
// parses is stored as received and every well-formed entry is used; an entry
// of the wrong shape is passed over with a log line. Only a body that is not
// JSON at all is refused, so that a broken answer never replaces the stored
// catalogue. Stale files are deleted only after a fresh catalogue was stored in
// this run (`isJSONDownloaded`), never while a newer download is in flight.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/promo/PromoCache.h"

namespace engine {
class GameObject;
class HttpClient;
struct HttpLimits;
}  // namespace engine

namespace game {

/// The five values a more-games panel's opening hands through every call.
struct PromoPanel {
  /// Icon paths that already have a button in this opening; null places none.
  std::shared_ptr<std::vector<std::string>> imageNameList;
  engine::Ref<engine::GameObject> RefObj;      // the panel object
  engine::TemplateRef RefButton;               // the icon button's template
  engine::Ref<engine::GameObject> RefContent;  // the container of the buttons
  engine::Ref<engine::GameObject> RefLoading;  // the loading indicator
  /// Which opening of a more-games panel these values belong to (see `openings`).
  unsigned opening = 0;
};

class CrossPromotionAds : public engine::Component {
  ENGINE_COMPONENT(CrossPromotionAds)
 public:
  static inline engine::Ref<CrossPromotionAds> instance;

  /// Download caps.
  static constexpr size_t kCatalogueMaxBytes = 1u << 20;
  static constexpr size_t kIconMaxBytes = 4u << 20;
  static constexpr size_t kVideoMaxBytes = 64u << 20;
  /// A failed catalogue request is retried for as long as its panel's opening
  /// lasts, after a wait (real seconds) that starts here, doubles with every
  /// failure up to the last value, and starts again with the next opening.
  static constexpr float kFirstCatalogueRetrySeconds = 0.25f;
  static constexpr float kLastCatalogueRetrySeconds = 8.f;
  /// The icon polling period, real seconds.
  static constexpr float kIconPollSeconds = 0.033f;

  bool isJSONDownloaded = false;
  nlohmann::json jsonData;
  std::string androidJSONUrl, iosJSONUrl, androidImageUrl, iosImageUrl;
  std::string jsonUrl, imageUrl;
  std::string jsonPath, appIconPath, videoPromotionPath;
  std::vector<std::string> imageNameListFromJSON;
  std::vector<std::string> videoNameListFromJSON;
  /// More-games panel openings so far; a failed download retries only for the latest.
  unsigned openings = 0;

  void Awake() override;
  void OnDestroy() override;

  /// Downloads and stores the catalogue, then loads it; a failed request is
  /// retried after `retryDelay` (see kFirstCatalogueRetrySeconds).
  engine::Routine GetJSONFile(PromoPanel panel, float retryDelay = kFirstCatalogueRetrySeconds);
  /// Loads the stored catalogue while the panel is on screen: asks for missing
  /// icons, lets the panel display, deletes stale icons.
  void ShowCrossPromoGames(const PromoPanel& panel);
  /// Starts one icon download and returns.
  void DownloadAppIcon(const std::string& imageName, const PromoPanel& panel);
  /// Downloads one icon (polling every 33 ms of real time), stores it as JPEG
  /// and lets the panel display it.
  engine::Routine GetRemoteTexture(std::string imageName, PromoPanel panel);
  /// Starts the missing video downloads and deletes stale videos.
  void StartDownloadingVideos();
  /// Downloads and stores one video.
  engine::Routine DownloadVideo(std::string name, std::string url);
  /// The cached video's path, or none while it is not (fully) downloaded.
  std::optional<std::string> GetPathToVideo(const std::string& filename) const;
  void DeleteUnusedIcons();
  void DeleteUnusedVideos();

  // The more-games panel's operations.
  /// Opens the panel's cache folders, starts the download with network, loads the stored copy.
  void Show(engine::GameObject* RefObj, const engine::TemplateRef& RefButton, engine::GameObject* RefContent,
            engine::GameObject* RefLoading);
  /// Places a button for every cached icon of the catalogue that has none yet.
  void DisplayAppIcon(const PromoPanel& panel);
  /// Removes the buttons of earlier openings.
  void DestroyAll();
  /// Opens the store page of `pckgName`.
  void OnClick(const std::string& pckgName);
  /// Ends the app through the quit plugin.
  void QuitApplication();

  static void Reflect(engine::TypeBuilder<CrossPromotionAds>& t);

 private:
  engine::HttpClient* Http() const;
  bool FileExists(const std::string& path) const;

  PromoCache cache;
};

}  // namespace game
