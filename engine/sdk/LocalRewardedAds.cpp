/*
 * Acts out a rewarded-ad network on the local machine. The Ad objects it creates share its engine,
 * random generator and delivery thread, so the network must outlive them. An Ad goes from Idle
 * through Loading, Loaded and Showing to Done, or straight from Loading to Done on failure. Load
 * picks the outcome at once, but the state follows only when the queued work runs; Show opens an
 * AdScreen whose callbacks send their replies by the same route.
 */
#include "engine/sdk/LocalRewardedAds.h"

#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "engine/sdk/AdNotifier.h"
#include "engine/sdk/AdScreen.h"

namespace engine {

namespace {
constexpr double kInitializeSeconds = 0.1;
constexpr const char* kRewardType = "coins";
constexpr double kRewardAmount = 1;
}  // namespace

class LocalRewardedAds::Ad : public RewardedAd {
 public:
  Ad(LocalRewardedAds& network, RewardedAdHandlers handlers) : network(network), notifier(std::move(handlers)) {}
  // Destroying the screen's object directly bypasses AdScreen::Close, so no `closed` reply is
  // made.
  ~Ad() override {
    // Destroyed while showing (its scene went away): the screen goes with it.
    if (AdScreen* s = screen.Get()) network.engine.Destroy(&s->GetGameObject());
  }

  void Load() override {
    // No path leads back to Idle, so an ad loads once and another try needs a new ad.
    if (state != State::Idle) return;
    state = State::Loading;
    const Device* device = network.engine.Find<Device>();
    const bool online = device && device->IsNetworkReachable();
    // The draw lies in [0, 1): a failRate of 0 never fails, and 0.25 fails draws below 0.25. It is
    // taken even when offline, so each load uses up one draw of the seeded sequence.
    const bool unlucky = std::uniform_real_distribution<double>(0, 1)(network.random) < network.settings.failRate;
    if (!online) {
      // Capturing `this` is fine because MakeAfter skips the work once the ad is gone. Being
      // offline is reported without the load delay.
      network.delivery.Deliver(notifier.MakeAfter([this] { state = State::Done; }, &RewardedAdHandlers::failedToLoad,
                                             std::string("network unreachable")));
    } else if (unlucky) {
      network.delivery.Deliver(notifier.MakeAfter([this] { state = State::Done; }, &RewardedAdHandlers::failedToLoad,
                                             std::string("no fill")),
                               network.settings.loadSeconds);
    } else {
      network.delivery.Deliver(notifier.MakeAfter([this] { state = State::Loaded; }, &RewardedAdHandlers::loaded),
                               network.settings.loadSeconds);
    }
  }

  bool IsLoaded() const override { return state == State::Loaded; }

  void Show() override {
    if (state != State::Loaded) return;
    state = State::Showing;
    // The screen's calls come on the main thread; the replies still travel
    // through the network's thread, as a real network's do.
    screen = &AdScreen::Open(
        network.engine, network.settings.watchSeconds,
        [this] {
          network.delivery.Deliver(
              notifier.Make(&RewardedAdHandlers::earnedReward, std::string(kRewardType), kRewardAmount));
        },
        [this](bool) {
          // The state changes at once, ahead of the reply. An earlier reward reply was handed in
          // first, so it is also posted first.
          state = State::Done;
          network.delivery.Deliver(notifier.Make(&RewardedAdHandlers::closed));
        });
  }

 private:
  enum class State { Idle, Loading, Loaded, Showing, Done };
  LocalRewardedAds& network;
  AdNotifier notifier;
  State state = State::Idle;
  Ref<AdScreen> screen;
};

LocalRewardedAds::LocalRewardedAds(Engine& engine, MainThreadQueue& queue, LocalAdSettings settings)
    : engine(engine), settings(settings), random(settings.seed), delivery(queue) {}

LocalRewardedAds::~LocalRewardedAds() = default;

void LocalRewardedAds::Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) {
  delivery.Deliver(
      [done = std::move(done)] {
        if (done) done({{"LocalRewardedVideo", true}});
      },
      kInitializeSeconds);
}

std::unique_ptr<RewardedAd> LocalRewardedAds::CreateRewardedAd(const std::string&, RewardedAdHandlers handlers) {
  return std::make_unique<Ad>(*this, std::move(handlers));
}

}  // namespace engine
