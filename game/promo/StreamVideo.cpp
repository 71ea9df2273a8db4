/*
 * Runs a promotion popup in two halves that meet at the video player: choosing a game and
 * preparing its clip, and switching the popup's images and objects on and off. A request walks the
 * catalogue entries from the stored turn, sets the title and the button's action, and starts the
 * PrepareVideo routine, which reveals the picture once the player is prepared. Hiding with false
 * makes the next request, so a clip can load while the popup is out of sight. Showing may come
 * before or after preparation ends, and the look is taken from the player's state in either case.
 */
#include "game/promo/StreamVideo.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "game/Settings.h"
#include "game/promo/Catalogue.h"
#include "game/promo/CrossPromotionAds.h"
#include "game/screens/LoadingCircle.h"

namespace game {

using engine::Log;

namespace {

constexpr const char* kStoreLink = "market://details?id=";
constexpr engine::Color kOpaque{1, 1, 1, 1};
constexpr engine::Color kTransparent{1, 1, 1, 0};
constexpr engine::Color kDimmed{1, 1, 1, 0.35f};

// The catalogue's video entries, or none when no catalogue with them is loaded.
std::optional<std::vector<Catalogue::VideoEntry>> LoadedVideoEntries(const CrossPromotionAds& ads) {
  if (!ads.jsonData.is_object() || !ads.jsonData.contains(Catalogue::kVideoPromotionDetails)) return std::nullopt;
  return Catalogue::VideoEntries(ads.jsonData);
}

template <class C>
void SetObjectActive(const engine::Ref<C>& ref, bool on) {
  if (C* c = ref.Get()) c->GetGameObject().SetActive(on);
}
void SetObjectActive(const engine::Ref<engine::GameObject>& ref, bool on) {
  if (engine::GameObject* go = ref.Get()) go->SetActive(on);
}
void SetColor(const engine::Ref<engine::Image>& image, const engine::Color& c) {
  if (engine::Image* i = image.Get()) i->color = c;
}

}  // namespace

void StreamVideo::Reflect(engine::TypeBuilder<StreamVideo>& t) {
  t.FIELD(rawImage).FIELD(DefaultVideoToPlay).FIELD(VideoPromoButton).FIELD(NoThanks).FIELD(WatchNow)
      .FIELD(GameTitle).FIELD(WatchVideoPanelImage).FIELD(WatchVideoPopupImage).FIELD(MaskImage)
      .FIELD(LoadingIndicatorImage).FIELD(iOSToastMsg).Optional();
  t.Instance(&instance);
  // For scripts and state dumps: whether the popup is up and its video ready.
  t.Readout("shown", engine::FieldKind::Bool, [](const StreamVideo& s) -> engine::FieldValue { return s.IsShown(); });
  // Reads false when the player is gone as well as while it is still preparing.
  t.Readout("prepared", engine::FieldKind::Bool, [](const StreamVideo& s) -> engine::FieldValue {
    const engine::VideoPlayer* p = s.videoPlayer.Get();
    return p && p->IsPrepared();
  });
  t.METHOD(PlayCrossPromotionVideo).METHOD(ShowCrossPromotionVideoPopupUI).METHOD(HideCrossPromotionVideoPopupUI)
      .METHOD(RequestCrossPromotionVideo).METHOD(ShowDefault).METHOD(VideoAdWatchClosedWithoutReward)
      .METHOD(ClosePopup).METHOD(OpenPromotion).METHOD(ShowIOSToastMessage);
}

StreamVideo::StreamVideo() : DefaultTitle(Settings::kDefaultPromoTitle), DefaultPackage(Settings::kDefaultPromoPackage) {}

void StreamVideo::Awake() {
  if (!instance) instance = this;
  videoPlayer = GetGameObject().GetComponent<engine::VideoPlayer>();
}

void StreamVideo::OnDestroy() {
  // Without this check, destroying a later popup would clear the reference to the first one.
  if (instance.Get() == this) instance.Reset();
}

// ---- the popup -----------------------------------------------------------

void StreamVideo::PlayCrossPromotionVideo() {
  // The order matters, because the hide switches off everything the show switches on. The hide
  // also requests a promotion, so a call here can use up a turn of the rotation.
  HideCrossPromotionVideoPopupUI(false);
  ShowCrossPromotionVideoPopupUI();
}

void StreamVideo::SetShown(bool on) {
  for (const auto* image : {&WatchVideoPanelImage, &WatchVideoPopupImage})
    if (engine::Image* i = image->Get()) i->SetEnabled(on);
  SetObjectActive(MaskImage, on);
  SetObjectActive(rawImage, on);
  SetObjectActive(GameTitle, on);
  SetObjectActive(VideoPromoButton, on);
  SetObjectActive(NoThanks, on);
  SetObjectActive(WatchNow, on);
}

void StreamVideo::SetLoading(bool on) {
  engine::Image* indicator = LoadingIndicatorImage.Get();
  // The dots and the LoadingCircle are reached through the indicator, so without it there is
  // nothing to switch.
  if (!indicator) return;
  const engine::Color& c = on ? kDimmed : kTransparent;
  indicator->color = c;
  // The spinner's dots are images of their own and fade with it.
  engine::Transform& t = indicator->GetTransform();
  // Only the alpha is written, so a dot keeps its own colour: 0.35 while loading, 0 otherwise.
  for (int i = 0; i < t.ChildCount(); ++i)
    if (auto* dot = t.GetChild(i)->GetGameObject().GetComponent<engine::Image>()) dot->color.a = c.a;
  if (auto* spinner = indicator->GetGameObject().GetComponent<LoadingCircle>()) spinner->SetEnabled(on);
}

void StreamVideo::ShowCrossPromotionVideoPopupUI() {
  SetShown(true);
  engine::VideoPlayer* player = videoPlayer.Get();
  // While preparation is still running, the picture stays transparent behind the loading look and
  // PrepareVideo changes both later. If it has already finished, that routine will not run again
  // for this clip, so the finished look has to be set here.
  const bool prepared = player && player->IsPrepared();
  SetLoading(!prepared);
  SetColor(rawImage, prepared ? kOpaque : kTransparent);
  // This is the one call to Play in this class; PrepareVideo only prepares.
  if (player) player->Play();
}

void StreamVideo::HideCrossPromotionVideoPopupUI(bool isGameOverHappened) {
  Log::Info("HideCrossPromotionVideoPopupUI ++++++++");
  SetShown(false);
  SetLoading(false);
  // After a game over no request is made, so the promotion set up so far stays for the next
  // showing.
  if (!isGameOverHappened) RequestCrossPromotionVideo();
}

// Reads back the image that SetShown switches, so there is no separate flag to keep in step;
// without that image the popup counts as hidden.
bool StreamVideo::IsShown() const {
  const engine::Image* i = WatchVideoPanelImage.Get();
  return i && i->Enabled();
}

// ---- choosing and preparing ----------------------------------------------

void StreamVideo::RequestCrossPromotionVideo() {
  engine::Engine& e = GetEngine();
  if (!e.Get<engine::Device>().IsNetworkReachable()) {
    ShowDefault();
    return;
  }
  CrossPromotionAds* ads = CrossPromotionAds::instance.Get();
  // Without the ads object nothing is chosen, and the title, action and clip set up earlier stay.
  if (!ads) return;
  ads->StartDownloadingVideos();
  const auto entries = LoadedVideoEntries(*ads);
  if (!entries) {
    ShowDefault();
    return;
  }
  engine::PrefStore& prefs = e.Get<engine::PrefStore>();
  const int count = static_cast<int>(entries->size());
  int index = prefs.GetInt(kNextGameIndex);
  // The turn can lie outside the list after its last entry was used, after the catalogue got
  // shorter, or below 0 after VideoAdWatchClosedWithoutReward.
  if (index >= count || index < 0) {
    index = 0;
    prefs.SetInt(kNextGameIndex, 0);
  }
  bool visited = false;
  for (int i = index; i < count; ++i) {
    visited = true;
    // Every entry visited uses up its turn, shown or not.
    prefs.SetInt(kNextGameIndex, prefs.GetInt(kNextGameIndex) + 1);
    const Catalogue::VideoEntry& entry = (*entries)[static_cast<size_t>(i)];
    if (std::optional<std::string> path = ads->GetPathToVideo(entry.videoName)) {
      if (engine::Text* title = GameTitle.Get()) title->text = entry.gameName;
      SetPromoAction(entry.packageName);
      StartRoutine(PrepareVideo(std::move(path)));
      return;
    }
  }
  if (visited) ShowDefault();
}

// Leaves the stored turn alone; the empty optional is what makes PrepareVideo pick the built-in
// clip.
void StreamVideo::ShowDefault() {
  if (engine::Text* title = GameTitle.Get()) title->text = DefaultTitle;
  SetPromoAction(DefaultPackage);
  StartRoutine(PrepareVideo(std::nullopt));
}

void StreamVideo::SetPromoAction(const std::string& package) {
  engine::Button* button = VideoPromoButton.Get();
  if (!button) return;
  // Only the action this popup attached is replaced; bound ones stay.
  button->RemoveAllListeners();
  // The listener can outlive the popup, so it holds a Ref and does nothing once that is empty. The
  // package is captured by value because the caller's string may be gone by the time of the click.
  engine::Ref<StreamVideo> self = this;
  button->AddListener([self, package] {
    if (StreamVideo* s = self.Get()) s->OnClick(package);
  });
}

engine::Routine StreamVideo::PrepareVideo(std::optional<std::string> url) {
  engine::VideoPlayer* player = videoPlayer.Get();
  if (!player) co_return;
  player->playOnAwake = false;
  player->isLooping = true;
  // The picture is fitted whole inside a texture of the image's shape.
  if (engine::Image* image = rawImage.Get())
    if (auto* rect = image->GetGameObject().GetComponent<engine::RectTransform>()) {
      player->outputWidth = static_cast<int>(rect->size.x);
      player->outputHeight = static_cast<int>(rect->size.y);
    }
  if (url) {
    player->source = "url";
    player->url = *url;
  } else {
    player->source = "clip";
    player->clip = DefaultVideoToPlay;
  }
  player->Prepare();
  // The player may be destroyed while the routine is suspended. The condition therefore also ends
  // on a missing player, and the pointer is fetched again after the wait instead of being reused.
  engine::Ref<engine::VideoPlayer> watched = player;
  co_await engine::Until{[watched] {
    engine::VideoPlayer* p = watched.Get();
    return !p || p->IsPrepared();
  }};
  player = watched.Get();
  if (!player) co_return;
  Log::Info("Done Preparing Video");
  // This may happen while the popup is hidden; it changes colours and the texture, and leaves
  // showing the objects to SetShown.
  SetColor(rawImage, kOpaque);
  SetLoading(false);
  if (engine::Image* image = rawImage.Get()) image->texture = player->Texture();
}

// ---- actions ---------------------------------------------------------------

void StreamVideo::OnClick(const std::string& pckgName) {
  std::string package = pckgName;
  const engine::Text* title = GameTitle.Get();
  if (CrossPromotionAds* ads = CrossPromotionAds::instance.Get(); ads && title)
    if (const auto entries = LoadedVideoEntries(*ads))
      for (const Catalogue::VideoEntry& entry : *entries)
        if (entry.gameName == title->text) {
          package = entry.packageName;
          // With duplicate game names the first entry counts.
          break;
        }
  GetEngine().Get<engine::Device>().OpenURL(kStoreLink + package);
}

void StreamVideo::OpenPromotion() {
  // Going through the button runs its other listeners too, which a direct call to OnClick would
  // miss.
  if (engine::Button* b = VideoPromoButton.Get()) b->Click();
}

void StreamVideo::VideoAdWatchClosedWithoutReward() {
  engine::PrefStore& prefs = GetEngine().Get<engine::PrefStore>();
  // A turn of 3, left by showing entry 2, becomes 2 again. A turn of 0 becomes -1, which the range
  // check in RequestCrossPromotionVideo resets to 0.
  prefs.SetInt(kNextGameIndex, prefs.GetInt(kNextGameIndex) - 1);
}

// ---- the toast -------------------------------------------------------------

void StreamVideo::ShowIOSToastMessage(const std::string& msg) {
  engine::GameObject* toast = iOSToastMsg.Get();
  if (!toast) return;
  if (toastHiding) {
    toast->SetActive(false);
    ++toastGeneration;
    toastHiding = false;
  }
  toast->SetActive(true);
  if (engine::Transform* first = toast->GetTransform().GetChild(0))
    if (auto* text = first->GetGameObject().GetComponent<engine::Text>()) text->text = msg;
  toastHiding = true;
  // The first toast gets generation 1. A second one 2 s later raises it to 2 above and to 3 here,
  // so the first routine wakes at 4 s, finds 1 outdated and leaves the new toast up until 6 s.
  StartRoutine(HideToast(++toastGeneration));
}

engine::Routine StreamVideo::HideToast(uint64_t generation) {
  co_await engine::Seconds{kToastSeconds};
  if (generation != toastGeneration) co_return;
  toastHiding = false;
  if (engine::GameObject* toast = iOSToastMsg.Get(); toast && toast->ActiveInHierarchy()) toast->SetActive(false);
}

}  // namespace game
