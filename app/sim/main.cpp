// sundae-sim: runs Sundae Rush headless at 1/60 s per frame — a scenario
// script, the stack-runner workload, or the autoplay bot on one level.
// Exit status: 0 ran, 1 a script line or the run failed, 2 bad options.

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/sim/Autoplay.h"
#include "app/sim/DriverOptions.h"
#include "app/sim/ScenarioRunner.h"
#include "app/sim/Workload.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/TemplateSource.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/sdk/LocalServices.h"
#include "game/promo/CrossPromotionAds.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"
#include "game/services/AdsManager.h"
#include "game/services/GameStartup.h"
#include "game/screens/HomeManager.h"
#include "game/screens/UIManager.h"

int main(int argc, char** argv) {
  game::DriverOptions options;
  options.contentRoot = SUNDAE_CONTENT_DIR;
  if (auto error = options.Parse(argc, argv)) {
    std::cerr << "sundae-sim: " << *error << "\n" << game::DriverOptions::Usage();
    return 2;
  }
  if (options.help) {
    std::cout << game::DriverOptions::Usage();
    return 0;
  }
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  // Scripts are read with the game's diagnostics, so the start-up keeps them on.
  game::GameStartup::switchLogOff = false;
  if (!options.adUnit.empty()) game::AdsManager::productionAdUnitId = options.adUnit;
  if (!options.testAdUnit.empty()) game::AdsManager::sampleAdUnitId = options.testAdUnit;
  if (!options.catalogueHost.empty()) game::CrossPromotionAds::catalogueHost = options.catalogueHost;

  if (options.workload) {
    // As the peer engine's run does, the process ends once the result is out,
    // without tearing the scene down: the system takes the memory back at once.
    game::Workload workload(options);
    const bool done = workload.Run(std::cout);
    std::cout.flush();
    std::_Exit(done ? 0 : 1);
  }

  engine::HeadlessConfig config{options.ContentRoots(), options.dataDir, options.screenWidth,
                               options.screenHeight};
  config.caBundle = options.caBundle;
  engine::HeadlessRuntime sim(config);
  sim.Device().SetNetwork(options.network);
  if (!options.analyticsDependencies.empty() && options.analyticsDependencies != "Available")
    sim.GetRuntime().messaging->SetDependencyStatus({false, options.analyticsDependencies});
  if (options.seed) sim.GetEngine().random.Seed(*options.seed);
  auto errors = sim.GetRuntime().ValidateContent();
  if (!errors.empty()) {
    std::cerr << "sundae-sim: content has " << errors.size() << " error(s); not starting\n";
    return 1;
  }
  bool ok = false;
  if (options.autoplay) {
    const int levels = game::Autoplay::LevelCount(sim.GetEngine().Get<engine::TemplateSource>());
    if (options.level > levels) {
      std::cerr << "sundae-sim: --level " << options.level << ": there are " << levels
                << " levels (1 to " << levels << ")\n";
      return 2;
    }
    ok = game::Autoplay(sim, options.level).Run(std::cout);
  } else {
    std::ifstream script(options.script);
    if (!script) {
      std::cerr << "sundae-sim: cannot read " << options.script.string() << "\n";
      return 2;
    }
    game::UIManager::PackageName = options.packageName;
    if (!game::HomeManager::StartInScene(sim.GetEngine(), options.scene)) {
      std::cerr << "sundae-sim: could not start in scene " << options.scene << " (see the error above)\n";
      return 1;
    }
    game::ScenarioRunner runner(sim, std::cout);
    ok = runner.Run(script, options.script.string());
  }
  // A run whose saved state never reached the disk did not do what it said.
  engine::PrefStore& prefs = sim.GetEngine().Get<engine::PrefStore>();
  if (!prefs.Flush()) {
    std::cerr << "sundae-sim: saved state not written: " << prefs.SaveError() << "\n";
    return 1;
  }
  return ok ? 0 : 1;
}
