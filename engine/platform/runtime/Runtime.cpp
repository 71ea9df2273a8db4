#include "engine/platform/runtime/Runtime.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/content/ContentLibrary.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "engine/net/DefaultHttpClient.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/components/EffectsSystem.h"
#include "engine/sdk/Analytics.h"
#include "engine/sdk/LocalServices.h"
#include "engine/sdk/QuitService.h"
#include "engine/sdk/RewardedAds.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/NullVideo.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

namespace {

constexpr const char* kPrefsFile = "prefs.txt";

}  // namespace

ClipLibrary& Runtime::Clips() {
  static ClipLibrary clips;
  return clips;
}

const std::vector<Vec3>& Runtime::ContactHull(const std::string& mesh) {
  // A drawn mesh has hundreds of vertices; its contact shape needs only the
  // outermost few. The extreme vertex in each of 26 directions (faces, edges
  // and corners of a cube) keeps the hull's extent in every direction, and a
  // contact test over 26 points instead of hundreds is what keeps a stack of
  // decorated cones cheap.
  static std::map<std::string, std::vector<Vec3>, std::less<>> cache;
  auto it = cache.find(mesh);
  if (it != cache.end()) return it->second;
  std::vector<Vec3> hull;
  const MeshLibrary& meshes = Meshes();
  if (MeshId id = meshes.Find(mesh); id != kNoMesh && !meshes.Get(id).positions.empty()) {
    const std::vector<Vec3>& points = meshes.Get(id).positions;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          if (!dx && !dy && !dz) continue;
          const Vec3 dir{static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)};
          const Vec3* best = &points.front();
          for (const Vec3& p : points)
            if (Dot(p, dir) > Dot(*best, dir)) best = &p;
          if (std::find(hull.begin(), hull.end(), *best) == hull.end()) hull.push_back(*best);
        }
  }
  return cache.emplace(mesh, std::move(hull)).first->second;
}

const MeshLibrary& Runtime::Meshes() {
  static MeshLibrary meshes;
  meshes.Update();
  return meshes;
}

void RegisterEngineTypes() {
  RegisterPhysicsTypes();
  RegisterUiTypes();
  RegisterRenderComponentTypes();
  RegisterType<AudioSource>();
  RegisterType<VideoPlayer>();
}

Runtime::Runtime(const RuntimeConfig& config, RuntimeBackends backends)
    : input(config.screenWidth, config.screenHeight),
      device(std::move(backends.device)),
      audio(std::move(backends.audio)),
      analytics(std::move(backends.analytics)) {
  RegisterEngineTypes();
  // Mesh colliders take the hull of the mesh they are drawn with, so contact
  // shapes are the same headless and in a window.
  MeshCollider::SetPointProvider([](const std::string& name) { return ContactHull(name); });
  if (audio) audio->SetErrorSink([](const std::string& message) { Log::Error(message); });
  prefs = config.dataDir.empty() ? std::make_unique<PrefStore>()
                                 : std::make_unique<PrefStore>(config.dataDir / kPrefsFile);
  content = std::make_unique<ContentLibrary>(config.contentRoots);
  engine.Provide<InputState>(input);
  engine.Provide<PrefStore>(*prefs);
  engine.Provide<TemplateSource>(*content);
  engine.Provide<ContentLibrary>(*content);
  if (device) engine.Provide<Device>(*device);
  if (audio) engine.Provide<AudioBackend>(*audio);
  if (analytics) engine.Provide<Analytics>(*analytics);

  engine.SetSystem(SystemSlot::Input, inputPhase);
  engine.SetSystem(SystemSlot::Notifications, notificationPhase);
  engine.Provide<MainThreadQueue>(notifications);
  HttpSettings httpSettings;
  httpSettings.caBundle = config.caBundle;
  httpSettings.loopbackOnly = config.loopbackOnly;
  Device* d = device.get();
  httpSettings.reachable = [d] { return !d || d->IsNetworkReachable(); };
  http = MakeDefaultHttpClient(std::move(httpSettings));
  engine.SetSystem(SystemSlot::Http, *http);
  engine.Provide<HttpClient>(*http);
  messaging = std::make_unique<LocalMessaging>(notifications);
  social = std::make_unique<LocalSocial>(notifications);
  engine.Provide<Messaging>(*messaging);
  engine.Provide<Social>(*social);
  SetVideo(std::make_unique<NullVideo>(ClipFolders(config.contentRoots)));
  ui = std::make_unique<UiSystem>(engine, input);
  physics = std::make_unique<PhysicsWorld>(engine);
  // Which collider layers pair is the content's to say, once, before any collider joins.
  if (content->FindFile(kLayersFile)) {
    if (const nlohmann::json* doc = content->Json(kLayersFile))
      physics->SetLayers(LayerMatrix::FromJson(*doc, kLayersFile, layerErrors));
    else
      layerErrors.push_back(std::string(kLayersFile) + ": not valid JSON");
    for (const std::string& e : layerErrors) Log::Error(e);
  }
  tweens = std::make_unique<TweenSystem>(engine);
  effects = std::make_unique<EffectsSystem>(engine);
  // Off the screen the sound holds and the saved state is written at once: a
  // phone may end a hidden app without another word.
  engine.app.AddListener([this](bool paused) {
    if (audio) audio->SetSilenced(paused);
    if (paused) prefs->Flush();
  });
  RequireGameServices();
}

void Runtime::RequireGameServices() {
  // What the game reaches with Engine::Get. The backends come from the caller,
  // the rest is built above; no scene is built while any is missing. Not
  // here, because the game goes on without them: RewardedAds and QuitService
  // (plugged in by the app, if the platform has them) and TextureUploader
  // (only with a renderer).
  engine.Require<InputState>();
  engine.Require<PrefStore>();
  engine.Require<TemplateSource>();
  engine.Require<ContentLibrary>();
  engine.Require<Device>();
  engine.Require<AudioBackend>();
  engine.Require<Analytics>();
  engine.Require<MainThreadQueue>();
  engine.Require<HttpClient>();
  engine.Require<Messaging>();
  engine.Require<Social>();
  engine.Require<VideoBackend>();
  engine.Require<UiSystem>();
  engine.Require<PhysicsWorld>();
  engine.Require<TweenSystem>();
  engine.Require<EffectsSystem>();
}

Runtime::~Runtime() {
  // Objects go first, with their OnDisable/OnDestroy, while the systems they
  // talk to still exist; a normal shutdown then flushes the saved state.
  engine.scenes.UnloadAll();
  // The network goes after the objects that hold its ads, before the queue.
  if (ads) engine.Withdraw<RewardedAds>(*ads);
  ads.reset();
  if (video) engine.Withdraw<VideoBackend>(*video);
  video.reset();
  if (quit) engine.Withdraw<QuitService>(*quit);
  quit.reset();
  engine.Withdraw<HttpClient>(*http);
  engine.RemoveSystem(SystemSlot::Http, *http);
  http.reset();
  engine.Withdraw<Messaging>(*messaging);
  engine.Withdraw<Social>(*social);
  messaging.reset();
  social.reset();
  effects.reset();
  tweens.reset();
  physics.reset();
  ui.reset();
  engine.RemoveSystem(SystemSlot::Notifications, notificationPhase);
  engine.RemoveSystem(SystemSlot::Input, inputPhase);
  if (prefs) prefs->Flush();
}

void Runtime::SetRewardedAds(std::unique_ptr<RewardedAds> network) {
  if (ads) engine.Withdraw<RewardedAds>(*ads);
  ads = std::move(network);
  if (ads) engine.Provide<RewardedAds>(*ads);
}

void Runtime::SetHttp(std::unique_ptr<HttpClient> client) {
  engine.Withdraw<HttpClient>(*http);
  engine.RemoveSystem(SystemSlot::Http, *http);
  http = std::move(client);
  engine.SetSystem(SystemSlot::Http, *http);
  engine.Provide<HttpClient>(*http);
}

void Runtime::SetVideo(std::unique_ptr<VideoBackend> backend) {
  if (video) engine.Withdraw<VideoBackend>(*video);
  video = std::move(backend);
  if (video) engine.Provide<VideoBackend>(*video);
}

std::vector<std::filesystem::path> Runtime::ClipFolders(
    const std::vector<std::filesystem::path>& contentRoots) {
  std::vector<std::filesystem::path> folders;
  for (auto it = contentRoots.rbegin(); it != contentRoots.rend(); ++it)
    folders.push_back(*it / "video");
  folders.emplace_back(SUNDAE_CLIP_DIR);
  return folders;
}

void Runtime::SetQuit(std::unique_ptr<QuitService> service) {
  if (quit) engine.Withdraw<QuitService>(*quit);
  quit = std::move(service);
  if (quit) engine.Provide<QuitService>(*quit);
}

std::vector<std::string> Runtime::ValidateContent() {
  std::vector<std::string> errors = content->Validate();
  errors.insert(errors.end(), layerErrors.begin(), layerErrors.end());
  return errors;
}

bool Runtime::LoadScene(int number) {
  engine.scenes.LoadScene(number);
  return engine.scenes.ApplyPendingLoad();
}

}  // namespace engine
