#pragma once
// Shared pieces of the engine core tests: a probe component that writes every
// callback it gets into one journal (with the frame number), a template source
// that builds templates and scenes from code, and a fixture that owns a fresh
// engine per test and captures the log.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TemplateSource.h"
#include "engine/core/TypeRegistry.h"
#include "tests/support/LogCapture.h"

namespace coretest {

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Quat;
using engine::Ref;
using engine::Scene;
using engine::TemplateRef;
using engine::Transform;
using engine::Vec3;

/// Lines "frame:Object.Event" in the order the engine called them.
inline std::vector<std::string> journal;

class Probe : public engine::Component {
  ENGINE_COMPONENT(Probe)

 public:
  static void Reflect(engine::TypeBuilder<Probe>& t) { t.FIELD(note).METHOD(Ping).METHOD(Pong); }

  /// Runs after every recorded event, so a test can act at an exact point of the frame.
  static inline std::function<void(Probe&, std::string_view)> hook;

  std::string note;

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void FixedUpdate() override { Record("FixedUpdate"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void Ping() { Record("Ping"); }
  void Pong() { Record("Pong"); }
  void NotRegistered() { Record("NotRegistered"); }

  void Record(std::string_view event) {
    journal.push_back(std::to_string(GetEngine().clock.frameCount) + ":" + GetGameObject().name +
                      "." + std::string(event));
    if (auto h = hook) h(*this, event);
  }
};

/// A single-instance manager in the game's usual shape: published in Awake, a
/// duplicate destroys itself, cleared in OnDestroy only if it is still the one.
class Manager : public engine::Component {
  ENGINE_COMPONENT(Manager)

 public:
  static void Reflect(engine::TypeBuilder<Manager>& t) { t.Instance(&Instance); }
  static inline engine::Ref<Manager> Instance;

  void Awake() override {
    if (Instance && Instance != this) {
      GetEngine().Destroy(&GetGameObject());
      return;
    }
    Instance = this;
  }
  void OnDestroy() override {
    if (Instance == this) Instance = nullptr;
  }
};

inline void RegisterTestTypes() {
  engine::RegisterType<Probe>();
  engine::RegisterType<Manager>();
}

/// Builds an object held back from callbacks, its probe made through the type
/// registry as the content loader makes components.
inline GameObject* BuildProbe(Scene& scene, std::string name, Transform* parent = nullptr,
                              bool active = true) {
  GameObject* go = scene.CreateGameObject(std::move(name), parent, /*constructing*/ true);
  go->AddComponent(*engine::TypeRegistry::Global().Find("Probe"));
  if (!active) go->SetActive(false);
  return go;
}

/// Templates and scenes built by code instead of content files.
class FakeTemplates : public engine::TemplateSource {
 public:
  using TemplateBuilder = std::function<GameObject*(Scene&, Transform*)>;
  using SceneBuilder = std::function<void(Scene&)>;

  std::map<std::string, TemplateBuilder, std::less<>> templates;
  std::map<int, SceneBuilder> scenes;

  bool HasTemplate(std::string_view name) const override {
    return templates.find(name) != templates.end();
  }
  GameObject* BuildTemplate(const TemplateRef& ref, Scene& scene, Transform* parent) override {
    auto it = templates.find(ref.name);
    if (it == templates.end()) {
      engine::Log::Error("template ", ref.name, " not found");
      return nullptr;
    }
    return it->second(scene, parent);
  }
  bool BuildScene(int number, Scene& scene) override {
    auto it = scenes.find(number);
    if (it == scenes.end()) {
      engine::Log::Error("scene ", number, " not found");
      return false;
    }
    it->second(scene);
    return true;
  }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    journal.clear();
    Probe::hook = nullptr;
    Manager::Instance = nullptr;
    engine::Log::SetGameLogEnabled(true);
    eng = std::make_unique<Engine>();
    eng->Provide<engine::TemplateSource>(templates);
  }
  void TearDown() override {
    Probe::hook = nullptr;
    eng.reset();
    Manager::Instance = nullptr;
    engine::Log::SetGameLogEnabled(true);
  }

  /// A live object in the active scene.
  GameObject* Make(std::string name, Transform* parent = nullptr) {
    return eng->scenes.Active().CreateGameObject(std::move(name), parent);
  }
  Probe* MakeProbe(std::string name, Transform* parent = nullptr) {
    return Make(std::move(name), parent)->AddComponent<Probe>();
  }
  /// Loads scene `number` now, as the driver does for the first scene.
  void LoadNow(int number) {
    eng->scenes.LoadScene(number);
    ASSERT_TRUE(eng->scenes.ApplyPendingLoad());
  }
  void Frames(int count, float dt) {
    for (int i = 0; i < count; ++i) eng->Frame(dt);
  }
  /// Journal lines recorded since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(journal);
    return out;
  }

  FakeTemplates templates;
  std::unique_ptr<Engine> eng;
  testing_support::LogCapture errors{engine::LogLevel::Warning, engine::LogLevel::Error};
};

}  // namespace coretest
