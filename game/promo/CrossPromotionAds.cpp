/*
 * Fills a panel of promoted games from a catalogue fetched over HTTP, and keeps the catalogue,
 * icons and videos in a disk cache. Awake must run first, since it sets the addresses, paths and
 * cache the rest depends on. Show then starts GetJSONFile and draws from the stored copy
 * meanwhile; a fresh catalogue is written to disk and read back by ShowCrossPromoGames into
 * jsonData. That starts the missing icon downloads, and each stored icon leads to DisplayAppIcon,
 * which adds the buttons still lacking. Videos take their own path from the same jsonData through
 * StartDownloadingVideos. isJSONDownloaded decides whether unlisted files may be deleted.
 */
#include "game/promo/CrossPromotionAds.h"

#include <algorithm>
#include <iterator>

#include "engine/core/AtomicFile.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "engine/sdk/QuitService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Text.h"
#include "engine/video/Mp4Layout.h"
#include "game/Settings.h"
#include "game/Tags.h"
#include "game/promo/Catalogue.h"

namespace game {

using engine::GameObject;
using engine::Log;


namespace {

constexpr const char* kStoreLink = "market://details?id=";
constexpr const char* kIoFailure = "IOException while Json Write: ";

// The timeout is in milliseconds: 30000 gives a request 30 seconds, 300000 gives it five minutes.
engine::HttpLimits Limits(size_t maxBytes, long timeoutMs) {
  engine::HttpLimits l;
  l.maxBytes = maxBytes;
  l.timeoutMs = timeoutMs;
  return l;
}

// A name as it can be shown in a log line, control characters escaped.
std::string Quoted(const std::string& text) {
  // The replace handler matters: with the default one, dump throws on invalid UTF-8. The `true`
  // escapes non-ASCII characters too, so the log line stays plain ASCII.
  return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Stops an icon download when its routine ends early (the owner died).
struct CancelOnExit {
  std::shared_ptr<engine::HttpRequest> request;
  // Also runs when the routine ends normally; the request is done by then, so nothing is
  // cancelled.
  ~CancelOnExit() {
    if (request && !request->Done()) request->Cancel();
  }
};

}  // namespace

void CrossPromotionAds::Reflect(engine::TypeBuilder<CrossPromotionAds>& t) {
  t.FIELD(isJSONDownloaded).FIELD(jsonUrl).FIELD(imageUrl).FIELD(jsonPath).FIELD(appIconPath)
      .FIELD(videoPromotionPath);
  t.Instance(&instance);
  t.Readout("imageNameListFromJSON", engine::FieldKind::Json, [](const CrossPromotionAds& a) -> engine::FieldValue {
    return nlohmann::json(a.imageNameListFromJSON).dump();
  });
  t.Readout("videoNameListFromJSON", engine::FieldKind::Json, [](const CrossPromotionAds& a) -> engine::FieldValue {
    return nlohmann::json(a.videoNameListFromJSON).dump();
  });
  t.METHOD(StartDownloadingVideos).METHOD(DestroyAll).METHOD(QuitApplication);
}

void CrossPromotionAds::Awake() {
  // A duplicate leaves before any path is set, so its own cache stays off and the live object's
  // state is untouched.
  if (instance && instance.Get() != this) {
    GetEngine().Destroy(&GetGameObject());
    return;
  }
  instance = this;
  engine::Engine& e = GetEngine();
  e.scenes.DontDestroyOnLoad(GetGameObject());
  const GameSettings& settings = GameSettings::Of(e);
  const std::string host = "https://" + settings.catalogueHost;
  androidJSONUrl = host + "/games/android/newcrosspromotion/gamespromotion.JSON";
  iosJSONUrl = host + "/games/android/newcrosspromotion/gamespromotionios.JSON";
  androidImageUrl = host + "/games/android/newcrosspromotion/300x300/";
  iosImageUrl = host + "/games/android/newcrosspromotion/300x300ios/";
  // Without a data directory there is no cache: the paths stay empty and
  // every file operation below does nothing (never the file system's root).
  const std::string base = e.Get<engine::Device>().DataDir().string();
  if (!base.empty()) {
    // The two folder paths end in a slash because file names are appended directly: base "/d" and
    // image "chess" give "/d/Resources/Icons/chess.jpg".
    jsonPath = base + "/Resources/gamespromotion.json";
    appIconPath = base + "/Resources/Icons/";
    videoPromotionPath = base + "/Resources/Videos/";
    // Must name the same Resources folder as the three paths above, or PromoCache treats them as
    // outside the cache and refuses them.
    cache = PromoCache(base + "/Resources");
    // No download of this run has started yet: every temporary file is a
    // leftover of an interrupted one.
    cache.RemoveStaleTemps();
  } else {
    Log::Info("CrossPromotionAds: no data directory, the promotion cache is off");
  }
  // These two belong together: image names found in the catalogue at jsonUrl are looked up under
  // imageUrl, so change both or neither.
  jsonUrl = androidJSONUrl;
  imageUrl = androidImageUrl;
  if (settings.switchLogOff) Log::SetGameLogEnabled(false);
}

void CrossPromotionAds::OnDestroy() {
  // A destroyed duplicate must not clear the reference to the live object, hence the comparison.
  if (instance.Get() == this) instance.Reset();
}

// May be null when the engine has no HTTP client; the download routines test for that and end
// without a request.
engine::HttpClient* CrossPromotionAds::Http() const { return GetEngine().Find<engine::HttpClient>(); }

bool CrossPromotionAds::FileExists(const std::string& path) const { return cache.Has(path); }

// ---- the catalogue -------------------------------------------------------

engine::Routine CrossPromotionAds::GetJSONFile(PromoPanel panel, float retryDelay) {
  // Cleared before the early exit below, so even an attempt that cannot start a request turns the
  // deletion of unlisted files off.
  isJSONDownloaded = false;
  engine::HttpClient* http = Http();
  if (!http || jsonPath.empty()) co_return;
  std::shared_ptr<engine::HttpRequest> request = co_await http->Get(jsonUrl, Limits(kCatalogueMaxBytes, 30000));
  if (!request->Ok()) {
    Log::Info(request->Error());
    // Lets go of the failed request before the wait, which can last up to 8 seconds.
    request.reset();
    // Retried with no limit on the attempts, but not at once: a wait that
    // doubles up to a few seconds keeps a failing host from being hammered and
    // lets the radio sleep, while a short outage still fills the panel soon.
    // Nobody looks once this opening of the panel is over, so the retries end
    // with it; the next opening starts its own download.
    co_await engine::RealSeconds{retryDelay};
    // Looked up again after the wait, because the panel object may have been destroyed or hidden
    // meanwhile. The opening number catches a panel that was reopened: a retry from opening 1 ends
    // once Show has raised `openings` to 2. The waits run 0.25, 0.5, 1, 2, 4, 8, then 8 seconds
    // each time.
    GameObject* obj = panel.RefObj.Get();
    if (obj && obj->ActiveInHierarchy() && panel.opening == openings)
      StartRoutine(GetJSONFile(std::move(panel), std::min(retryDelay * 2, kLastCatalogueRetrySeconds)));
    co_return;
  }
  nlohmann::json doc;
  std::string error;
  if (!Catalogue::Parse(request->Body(), doc, error)) {
    // Not JSON at all: the answer is broken, not the catalogue, so the stored
    // copy stays and this one never reaches the disk (`isJSONDownloaded` stays false).
    Log::Warning("catalogue from ", jsonUrl, " refused: ", error);
    co_return;
  }
  if (!cache.Write(jsonPath, request->Body(), error)) {
    Log::Info(kIoFailure, error);
    co_return;
  }
  // Set before the call below, which ends in DeleteUnusedIcons; the other way round, that sweep
  // would be skipped.
  isJSONDownloaded = true;
  ShowCrossPromoGames(panel);
}

void CrossPromotionAds::ShowCrossPromoGames(const PromoPanel& panel) {
  GameObject* obj = panel.RefObj.Get();
  // With the panel hidden or gone nothing is loaded, so jsonData keeps what an earlier call put
  // there, even if a newer catalogue is on disk.
  if (!obj || !obj->ActiveInHierarchy() || !FileExists(jsonPath)) return;
  std::string text, error;
  // The same cap as the download, so a catalogue that was accepted from the network also fits when
  // read back.
  if (!cache.Read(jsonPath, text, error, kCatalogueMaxBytes)) {
    Log::Info(kIoFailure, error);
    return;
  }
  nlohmann::json doc;
  if (!Catalogue::Parse(text, doc, error)) {
    Log::Warning(jsonPath, ": ", error);
    return;  // jsonData keeps its previous tree
  }
  jsonData = std::move(doc);
  for (const std::string& fault : Catalogue::Faults(jsonData)) Log::Warning(jsonPath, ": passed over: ", fault);
  // Without the key, the old name list and the cached icons stay. A key that is present but yields
  // no usable entry goes on with an empty list, and after a fresh download the sweep then removes
  // the cached icons.
  if (!jsonData.is_object() || !jsonData.contains(Catalogue::kGameDetails)) return;
  imageNameListFromJSON.clear();
  for (const Catalogue::GameEntry& entry : Catalogue::GameEntries(jsonData)) {
    if (!Catalogue::IsSafeFileName(entry.imageName)) {
      Log::Warning("catalogue image name refused: ", Quoted(entry.imageName));
      continue;
    }
    const std::string path = appIconPath + entry.imageName + ".jpg";
    // Listed whether or not the file exists yet, so an icon still downloading, or one whose
    // download fails, counts as named by the catalogue. Two entries sharing an image give one
    // path.
    if (!Contains(imageNameListFromJSON, path)) imageNameListFromJSON.push_back(path);
    if (!FileExists(path)) DownloadAppIcon(entry.imageName, panel);
  }
  // Places buttons for icons already cached; those requested above call it again when they are
  // stored.
  DisplayAppIcon(panel);
  DeleteUnusedIcons();
}

// ---- icons ---------------------------------------------------------------

void CrossPromotionAds::DownloadAppIcon(const std::string& imageName, const PromoPanel& panel) {
  // The routine takes its name and panel by value because it outlives this call; references to the
  // caller's loop entry would dangle after the first suspension.
  StartRoutine(GetRemoteTexture(imageName, panel));
}

engine::Routine CrossPromotionAds::GetRemoteTexture(std::string imageName, PromoPanel panel) {
  engine::HttpClient* http = Http();
  if (!http || appIconPath.empty() || !Catalogue::IsSafeFileName(imageName)) co_return;
  const std::string url = imageUrl + imageName + ".jpg";
  // Start hands back the request at once, so the guard holds it while the loop below polls and can
  // cancel it if the routine is destroyed between polls.
  CancelOnExit guard{http->Start(url, Limits(kIconMaxBytes, 30000))};
  const std::shared_ptr<engine::HttpRequest> request = guard.request;
  while (!request->Done()) co_await engine::RealSeconds{kIconPollSeconds};
  if (!request->Ok()) {
    Log::Info(request->Error(), ", URL:", url);
    co_return;
  }
  std::string error;
  std::optional<engine::Picture> picture = engine::Picture::Decode(request->Body(), &error);
  if (!picture) {
    Log::Warning("icon ", url, " does not decode: ", error);
    co_return;
  }
  const std::string jpeg = picture->EncodeJpeg();
  if (jpeg.empty() || !cache.Write(appIconPath + imageName + ".jpg", jpeg, error)) {
    // A failed encoding leaves `error` empty, so that case gets its own text.
    Log::Warning("icon ", url, " not stored: ", jpeg.empty() ? "JPEG encoding failed" : error);
    co_return;
  }
  // The panel may have closed since the request began; DisplayAppIcon checks its references
  // itself.
  DisplayAppIcon(panel);
}

// ---- videos --------------------------------------------------------------

void CrossPromotionAds::StartDownloadingVideos() {
  // jsonData is null until ShowCrossPromoGames has loaded a catalogue, so a call before that does
  // nothing.
  if (!jsonData.is_object() || !jsonData.contains(Catalogue::kVideoPromotionDetails) || videoPromotionPath.empty())
    return;
  videoNameListFromJSON.clear();
  for (const Catalogue::VideoEntry& entry : Catalogue::VideoEntries(jsonData)) {
    if (!Catalogue::IsSafeFileName(entry.videoName)) {
      Log::Warning("catalogue video name refused: ", Quoted(entry.videoName));
      continue;
    }
    const std::string path = videoPromotionPath + entry.videoName + ".mp4";
    // Recorded before the address check, so a video already cached is kept even when its entry now
    // has a refused address.
    if (!Contains(videoNameListFromJSON, path)) videoNameListFromJSON.push_back(path);
    if (entry.url.rfind("https://", 0) != 0) {
      Log::Warning("catalogue video address refused (not https): ", Quoted(entry.url));
      continue;
    }
    if (!FileExists(path)) StartRoutine(DownloadVideo(entry.videoName, entry.url));
  }
  DeleteUnusedVideos();
}

engine::Routine CrossPromotionAds::DownloadVideo(std::string name, std::string url) {
  engine::HttpClient* http = Http();
  if (!http || videoPromotionPath.empty() || !Catalogue::IsSafeFileName(name)) co_return;
  const std::string path = videoPromotionPath + name + ".mp4";
  std::string error;
  // The body goes to disk as it arrives, never whole into memory; the file is
  // kept only once it is all there and is an MP4.
  std::shared_ptr<engine::AtomicFile> file = cache.StartWrite(path, error);
  if (!file) {
    Log::Info(kIoFailure, error);
    co_return;
  }
  // A named sink, not a temporary inside the co_await: g++ 12 ends the life of
  // such temporaries too early across the suspension.
  engine::BodySink sink = [file](std::string_view piece) { return file->Write(piece); };
  std::shared_ptr<engine::HttpRequest> request = co_await http->Get(url, Limits(kVideoMaxBytes, 300000), sink);
  if (!request->Ok()) {
    // The file's own error is added when there is one, so a disk failure can be told from a
    // network failure.
    Log::Info(request->Error(), file->Error().empty() ? "" : " (" + file->Error() + ")");
    co_return;
  }
  // Checks the temporary file through ReadAt before Commit, so a body that fails leaves any
  // existing file at `path` as it was.
  const std::string problem = engine::Mp4LayoutProblem(
      file->Size(), [&file](std::uint64_t at, void* out, std::size_t n) { return file->ReadAt(at, out, n); });
  if (!problem.empty()) {
    Log::Warning("video ", url, " not stored: ", problem);
    co_return;  // the temporary file goes with `file`
  }
  if (!file->Commit()) Log::Info(kIoFailure, path, ": ", file->Error());
}

std::optional<std::string> CrossPromotionAds::GetPathToVideo(const std::string& filename) const {
  // Checked before joining, since a name like "../a" would point out of the folder. With the cache
  // off, the path has no folder and FileExists answers false.
  if (!Catalogue::IsSafeFileName(filename)) return std::nullopt;
  const std::string path = videoPromotionPath + filename + ".mp4";
  if (FileExists(path)) return path;
  return std::nullopt;
}

// ---- stale files ---------------------------------------------------------

void CrossPromotionAds::DeleteUnusedIcons() {
  // The list holds full paths built from appIconPath, the same form DeleteUnlisted compares
  // against.
  if (isJSONDownloaded) cache.DeleteUnlisted(appIconPath, ".jpg", imageNameListFromJSON);
}

void CrossPromotionAds::DeleteUnusedVideos() {
  // Call this only once StartDownloadingVideos has rebuilt the list for the current catalogue:
  // while the list is empty, each stored .mp4 counts as unlisted.
  if (isJSONDownloaded) cache.DeleteUnlisted(videoPromotionPath, ".mp4", videoNameListFromJSON);
}

// ---- the more-games panel ------------------------------------------------

void CrossPromotionAds::Show(GameObject* RefObj, const engine::TemplateRef& RefButton, GameObject* RefContent,
                             GameObject* RefLoading) {
  // Raising `openings` here also ends the catalogue retries still waiting for an earlier opening.
  PromoPanel panel{nullptr, RefObj, RefButton, RefContent, RefLoading, ++openings};
  // Panels with another tag keep a null list: they still fetch and store, but DisplayAppIcon
  // places no buttons for them.
  if (RefObj && (RefObj->Tag() == Tags::kGameOver || RefObj->Tag() == Tags::kGameQuit))
    panel.imageNameList = std::make_shared<std::vector<std::string>>();
  if (!jsonPath.empty()) {
    // Keeps the last slash: "/d/Resources/gamespromotion.json" becomes "/d/Resources/".
    const std::string resources = jsonPath.substr(0, jsonPath.rfind('/') + 1);
    for (const std::string& folder : {resources, appIconPath, videoPromotionPath}) cache.PrepareFolder(folder);
  }
  engine::Engine& e = GetEngine();
  if (e.Get<engine::Device>().IsNetworkReachable()) StartRoutine(GetJSONFile(panel));
  // Fills the panel offline or while the request runs. The download's copy of `panel` shares the
  // same button list, so a fresh catalogue adds only what is missing.
  if (FileExists(jsonPath)) ShowCrossPromoGames(panel);
}

void CrossPromotionAds::DisplayAppIcon(const PromoPanel& panel) {
  if (!jsonData.is_object() || !panel.imageNameList) return;
  std::vector<std::string>& shown = *panel.imageNameList;
  engine::Engine& e = GetEngine();
  const std::string ownPackage = e.Get<engine::Device>().PackageId();
  for (const Catalogue::GameEntry& entry : Catalogue::GameEntries(jsonData)) {
    if (!Catalogue::IsSafeFileName(entry.imageName)) continue;
    const std::string path = appIconPath + entry.imageName + ".jpg";
    // Skips icons not stored yet, those already shown, and the running game itself. Entries that
    // share an image get one button, for the first of them.
    if (!FileExists(path) || Contains(shown, path) || entry.packageName == ownPackage) continue;
    GameObject* content = panel.RefContent.Get();
    if (!content || !panel.RefButton) return;
    // Recorded before decoding, so an unreadable icon is tried and logged once per opening instead
    // of at each call.
    shown.push_back(path);
    std::string bytes, error;
    std::optional<engine::Picture> picture;
    if (cache.Read(path, bytes, error, kIconMaxBytes)) picture = engine::Picture::Decode(bytes, &error);
    if (!picture) {
      Log::Warning("icon ", path, " unreadable: ", error);
      continue;
    }
    GameObject* copy = e.Instantiate(panel.RefButton, &content->GetTransform());
    if (!copy) return;
    engine::Transform& t = copy->GetTransform();
    // Relies on the template's child order: child 0 carries the picture, child 1 the game's name.
    // A missing child or component is skipped.
    if (engine::Transform* icon = t.ChildCount() > 0 ? t.GetChild(0) : nullptr)
      if (auto* image = icon->GetGameObject().GetComponent<engine::Image>())
        image->picture = std::make_shared<const engine::Picture>(std::move(*picture));
    if (engine::Transform* label = t.ChildCount() > 1 ? t.GetChild(1) : nullptr)
      if (auto* text = label->GetGameObject().GetComponent<engine::Text>()) text->text = entry.gameName;
    t.SetLocalScale({1, 1, 1});
    if (auto* button = copy->GetComponent<engine::Button>()) {
      // The button may outlive this component, so the listener holds a Ref and tests it on click;
      // the package name is copied because `entry` ends with the loop.
      engine::Ref<CrossPromotionAds> self(this);
      button->AddListener([self, package = entry.packageName] {
        if (CrossPromotionAds* ads = self.Get()) ads->OnClick(package);
      });
    }
    // Reached only after a button was placed, so the indicator stays while there is nothing to
    // show.
    if (GameObject* loading = panel.RefLoading.Get()) loading->SetActive(false);
  }
}

void CrossPromotionAds::DestroyAll() {
  engine::Engine& e = GetEngine();
  // Goes by tag, not by a record of placed buttons. The opening's icon list is not cleared, so the
  // buttons come back only through a new Show.
  for (GameObject* go : e.scenes.FindGameObjectsWithTag(Tags::kPrototype)) e.Destroy(go);
}

void CrossPromotionAds::OnClick(const std::string& pckgName) {
  GetEngine().Get<engine::Device>().OpenURL(kStoreLink + pckgName);
}

void CrossPromotionAds::QuitApplication() {
  // Does nothing when no quit service is present.
  if (auto* quit = GetEngine().Find<engine::QuitService>()) quit->Quit(GameSettings::Of(GetEngine()).quitPluginClass);
}

}  // namespace game
