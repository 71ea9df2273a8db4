/*
 * Builds a Runtime on recording backends, steps its frames on request and turns what the backends
 * recorded into JSON. The runtime owns every backend and service; this class keeps plain pointers
 * to them, valid only while the runtime holds those same objects. Device, audio and analytics must
 * exist before the runtime is built, while quit and ads are plugged in afterwards because they
 * need its prefs and notification queue.
 */
#include "engine/platform/headless/HeadlessRuntime.h"

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/sdk/QuitService.h"
#include "engine/sdk/RecordingAnalytics.h"
#include "engine/sdk/ScriptedRewardedAds.h"

namespace engine {

RuntimeBackends HeadlessRuntime::MakeBackends(const HeadlessConfig& config, HeadlessDevice*& device,
                                              HeadlessAudio*& audio, RecordingAnalytics*& analytics) {
  RuntimeBackends b;
  auto d = std::make_unique<HeadlessDevice>(config.dataDir, config.screenWidth, config.screenHeight);
  static const ClipLibrary none;
  // Both choices are lvalues, so picking one copies no library.
  auto a = std::make_unique<HeadlessAudio>(config.sounds ? Runtime::Clips() : none);
  auto an = std::make_unique<RecordingAnalytics>();
  // Taken before the moves below, which leave the local owners null.
  device = d.get();
  audio = a.get();
  analytics = an.get();
  b.device = std::move(d);
  b.audio = std::move(a);
  b.analytics = std::move(an);
  return b;
}

// MakeBackends fills the three pointers while `runtime` is being initialised, so they must stay
// declared before it: declared later, their nullptr initialisers would run afterwards and wipe
// them.
HeadlessRuntime::HeadlessRuntime(const HeadlessConfig& config)
    : runtime({config.contentRoots, config.dataDir, config.screenWidth, config.screenHeight,
               config.caBundle, /*loopbackOnly=*/true},
              MakeBackends(config, device, audio, analytics)) {
  auto quitService = std::make_unique<LocalQuit>(runtime.prefs.get());
  quit = quitService.get();
  runtime.SetQuit(std::move(quitService));
  auto network = std::make_unique<ScriptedRewardedAds>(runtime.notifications);
  ads = network.get();
  runtime.SetRewardedAds(std::move(network));
}

void HeadlessRuntime::Frames(int count, float frameTime) {
  for (int i = 0; i < count; ++i) runtime.engine.Frame(frameTime);
}

nlohmann::json HeadlessRuntime::TakeEventsJson() {
  // Each key starts as an empty array, so a quiet source still appears.
  nlohmann::json out = {{"device", nlohmann::json::array()}, {"audio", nlohmann::json::array()},
                        {"analytics", nlohmann::json::array()}, {"ads", nlohmann::json::array()},
                        {"quit", nlohmann::json::array()}};
  for (const DeviceEvent& e : device->TakeEvents()) {
    nlohmann::json j = {{"kind", e.kind}};
    // Text wins: an event's value is written only when its text is empty.
    if (!e.text.empty()) j["text"] = e.text;
    else j["value"] = e.value;
    out["device"].push_back(j);
  }
  // Parsed so that the event nests as JSON instead of a quoted string; malformed text would throw
  // here, after the device events were already taken.
  for (const AudioEvent& e : audio->TakeEvents()) out["audio"].push_back(nlohmann::json::parse(e.ToJson()));
  for (const AnalyticsEvent& e : analytics->TakeEvents()) out["analytics"].push_back({{"event", e.name}, {"params", e.params}});
  for (const std::string& e : ads->TakeEvents()) out["ads"].push_back(e);
  for (const LocalQuit::Call& c : quit->TakeCalls()) out["quit"].push_back({{"class", c.pluginClass}, {"method", c.method}});
  return out;
}

}  // namespace engine
