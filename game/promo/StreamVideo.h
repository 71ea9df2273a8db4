#pragma once
// The promotion video popup: a short, muted, looping video of one of the
// maker's other games under its name, over a button that opens the game's
// store page. The game is taken in turn from the catalogue's video entries
// (the pref "NextGameIndex" keeps the turn across runs), passing over games
// whose video is not cached yet; without network, without a catalogue with
// video entries, or when no game from the turn to the end of the list has a
// cached video, the built-in clip plays under the default title instead.
//
// The component sits on the popup's root, whose backdrop image and frame image
// are switched as images so the root stays active (its routines keep running
// while the popup is hidden); the video, title and buttons are shown and hidden
// as objects. The video player is on the same object. Nothing is prepared when
// the popup is created: the first PlayCrossPromotionVideo or
// HideCrossPromotionVideoPopupUI(false) prepares the first promotion. Playback
// is not stopped on hiding; the muted clip keeps looping behind.
//
// The toast is an object whose first child holds a Text; it hides itself after
// 4 s of game time, so it stays up while the game is paused.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Button;
class VideoPlayer;
}  // namespace engine

namespace game {

class StreamVideo : public engine::Component {
  ENGINE_COMPONENT(StreamVideo)
 public:
  /// The first popup that became active; a later one leaves it unchanged.
  static inline engine::Ref<StreamVideo> instance;
  /// The pref that holds the turn in the catalogue's video entries.
  static constexpr const char* kNextGameIndex = "NextGameIndex";
  /// How long a toast stays up, seconds of game time.
  static constexpr float kToastSeconds = 4.f;

  engine::Ref<engine::VideoPlayer> videoPlayer;
  engine::Ref<engine::Image> rawImage;
  std::string DefaultVideoToPlay = "DefaultPromo";  // a built-in clip's name
  engine::Ref<engine::Button> VideoPromoButton;
  engine::Ref<engine::GameObject> NoThanks, WatchNow;
  engine::Ref<engine::Text> GameTitle;
  /// The default promotion; from game/Settings.h at construction.
  std::string DefaultTitle, DefaultPackage;
  engine::Ref<engine::Image> WatchVideoPanelImage, WatchVideoPopupImage, MaskImage, LoadingIndicatorImage;
  engine::Ref<engine::GameObject> iOSToastMsg;

  StreamVideo();
  void Awake() override;
  void OnDestroy() override;

  /// Hides the popup (preparing the next promotion), then shows it.
  void PlayCrossPromotionVideo();
  /// Shows the popup in its loading look until the player is prepared, and plays.
  void ShowCrossPromotionVideoPopupUI();
  /// Hides the popup; unless a game over caused it, prepares the next promotion.
  void HideCrossPromotionVideoPopupUI(bool isGameOverHappened);
  /// Chooses the next promotion from the rotation and prepares it.
  void RequestCrossPromotionVideo();
  /// Prepares the default promotion.
  void ShowDefault();
  /// Sets the player up for `url` (a cached file) or the built-in clip, and
  /// applies the prepared look once the player is prepared.
  engine::Routine PrepareVideo(std::optional<std::string> url);
  /// Opens the store page of the game whose name is on show, else of `pckgName`.
  void OnClick(const std::string& pckgName);
  /// Steps the turn back, so the next request starts at the game shown last.
  void VideoAdWatchClosedWithoutReward();
  /// Shows `msg` in the toast for 4 s of game time.
  void ShowIOSToastMessage(const std::string& msg);

  /// Whether the popup is on show (its backdrop image is on).
  bool IsShown() const;
  /// The close control's action: hides the popup and prepares the next promotion.
  void ClosePopup() { HideCrossPromotionVideoPopupUI(false); }
  /// The watch control's action: the same as a click on the video.
  void OpenPromotion();

  static void Reflect(engine::TypeBuilder<StreamVideo>& t);

 private:
  void SetPromoAction(const std::string& package);
  void SetLoading(bool on);
  void SetShown(bool on);
  engine::Routine HideToast(uint64_t generation);

  // A new toast ends the earlier auto-hide: the routine that finds its
  // generation outdated does nothing.
  uint64_t toastGeneration = 0;
  bool toastHiding = false;
};

}  // namespace game
