#pragma once
// A rewarded-video ad network as the game uses it. An ad object serves one load
// and at most one showing: create it for an ad unit with its four handlers,
// Load it, and once loaded Show it. The network may work on threads of its
// own, but every handler runs on the main thread, in the order the network
// reported: providers hand notifications over through the MainThreadQueue.
// Destroying an ad object drops its notifications still to come.
//
// A showing ends with `closed`; `earnedReward` comes before it only when the
// video was watched to the end.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct RewardedAdHandlers {
  std::function<void(const std::string& error)> failedToLoad;
  std::function<void()> loaded;
  /// The reward as the network reports it (type and amount).
  std::function<void(const std::string& type, double amount)> earnedReward;
  std::function<void()> closed;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  /// Starts loading; the result arrives as `loaded` or `failedToLoad`.
  virtual void Load() = 0;
  /// Loaded and not yet shown.
  virtual bool IsLoaded() const = 0;
  /// Shows the loaded video full screen; ignored unless loaded.
  virtual void Show() = 0;
};

/// A mediation adapter's readiness, as reported after initialising.
struct AdapterStatus {
  std::string name;
  bool ready = false;
};

class RewardedAds {
 public:
  virtual ~RewardedAds() = default;
  /// Initialises the network; may be called more than once. `done` gets each
  /// adapter's state, on the main thread.
  virtual void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) = 0;
  /// A new ad object for `adUnitId`, reporting to `handlers`.
  virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId,
                                                       RewardedAdHandlers handlers) = 0;
};

}  // namespace engine
