// sundae-sim: runs Sundae Rush headless at 1/60 s per frame — a scenario
// script, the stack-runner workload, or the autoplay bot on one level.
// Exit status: 0 ran, 1 a script line or the run failed, 2 bad options.

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/edge/Launch.h"
#include "app/replay/ReplaySettings.h"
#include "app/replay/ReplayVerifier.h"
#include "app/sim/Autoplay.h"
#include "app/sim/DriverOptions.h"
#include "app/sim/ScenarioRunner.h"
#include "app/sim/Workload.h"
#include "engine/core/TemplateSource.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/sdk/LocalServices.h"

int main(int argc, char** argv) {
  app::DriverOptions options;
  options.contentRoot = SUNDAE_CONTENT_DIR;
  if (auto status = options.Parse(argc, argv, std::cout, std::cerr)) return *status;
  // A script that is a replay starts as it was recorded.
  std::optional<app::ReplaySettings> replay;
  if (!options.workload && !options.autoplay) {
    std::string error;
    replay = app::ReplaySettings::Read(options.script, error);
    if (!error.empty()) {
      std::cerr << "sundae-sim: " << error << "\n";
      return 2;
    }
    if (options.verify && !replay) {
      std::cerr << "sundae-sim: --verify: " << options.script.string()
                << " is not a replay (it has no \"# replay version\" line)\n";
      return 2;
    }
  }
  if (replay) {
    const std::string here = app::ContentIdentity(options.ContentRoots());
    if (here != replay->content) {
      std::cerr << "sundae-sim: " << options.script.string() << " was recorded with other content (content "
                << replay->content << "; the content here is " << here
                << "); replay it with the content it was made with (--content DIR)\n";
      return 2;
    }
    if (!options.dataDir.empty()) {
      std::cerr << "sundae-sim: --data-dir does not go with a replay: it starts from the saved state it recorded\n";
      return 2;
    }
    options.scene = replay->scene;
    options.screenWidth = replay->screenWidth;
    options.screenHeight = replay->screenHeight;
    options.seed = replay->seed;
    options.network = replay->network;
  }

  app::Launch launch("sundae-sim", options);
  // Scripts are read with the game's diagnostics, so the start-up keeps them on.
  launch.settings.switchLogOff = false;
  if (replay) launch.settings.showFrameRate = replay->showFps;

  if (options.workload) {
    // The workload measures the run: the process ends once the result is out,
    // without tearing down its thousands of objects (the system takes the
    // memory back at once), so the figure is the run's alone.
    app::Workload workload(options);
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
  launch.Prepare(sim.GetRuntime());
  if (!launch.ContentIsValid(sim.GetRuntime())) return 1;
  bool ok = false;
  if (options.autoplay) {
    const int levels = app::Autoplay::LevelCount(sim.GetEngine().Get<engine::TemplateSource>());
    if (options.level > levels) {
      std::cerr << "sundae-sim: --level " << options.level << ": there are " << levels
                << " levels (1 to " << levels << ")\n";
      return 2;
    }
    ok = app::Autoplay(sim, options.level).Run(std::cout);
  } else {
    std::ifstream script(options.script);
    if (!script) {
      std::cerr << "sundae-sim: cannot read " << options.script.string() << "\n";
      return 2;
    }
    if (replay) {
      app::RefuseHttp(sim.GetRuntime());
      for (const auto& [key, value] : replay->saved) sim.GetEngine().Get<engine::PrefStore>().SetInt(key, value);
    }
    if (!launch.FirstScene(sim.GetEngine(), options.scene)) return 1;
    app::ScenarioRunner runner(sim, std::cout);
    app::ReplayVerifier verifier(sim.GetEngine());
    if (options.verify) runner.SetCheck([&verifier](const std::string& line) { return verifier.Check(line); });
    ok = runner.Run(script, options.script.string());
    if (options.verify && ok) {
      if (verifier.Matched() == 0) {
        std::cerr << "sundae-sim: " << options.script.string() << " has no digest line: nothing was verified\n";
        ok = false;
      } else {
        std::cerr << "sundae-sim: " << options.script.string() << ": all " << verifier.Matched()
                  << " digests match, through frame " << sim.GetEngine().clock.frameCount << "\n";
      }
    }
  }
  // A run whose saved state never reached the disk did not do what it said.
  engine::PrefStore& prefs = sim.GetEngine().Get<engine::PrefStore>();
  if (!prefs.Flush()) {
    std::cerr << "sundae-sim: saved state not written: " << prefs.SaveError() << "\n";
    return 1;
  }
  return ok ? 0 : 1;
}
