#include "app/sim/DriverOptions.h"

#include <cstdio>
#include <cstdlib>

#include "engine/content/ContentLibrary.h"

namespace game {

namespace {
bool ToInt(const char* s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

std::optional<std::string> DriverOptions::Parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      help = true;
      return std::nullopt;
    } else if (a == "--content") {
      const char* v = next("DIR");
      if (!v) return "--content needs a folder";
      overlays.emplace_back(v);
    } else if (a == "--content-root") {
      const char* v = next("DIR");
      if (!v) return "--content-root needs a folder";
      contentRoot = v;
    } else if (a == "--data-dir") {
      const char* v = next("DIR");
      if (!v) return "--data-dir needs a folder";
      dataDir = v;
    } else if (a == "--screen") {
      const char* v = next("WxH");
      if (!v || std::sscanf(v, "%dx%d", &screenWidth, &screenHeight) != 2 || screenWidth <= 0 ||
          screenHeight <= 0)
        return "--screen needs WxH, e.g. 1080x1920";
    } else if (a == "--scene") {
      const char* v = next("N");
      if (!v || !ToInt(v, scene) || scene < 0) return "--scene needs a scene number (0 home, 1 game)";
    } else if (a == "--package-name") {
      const char* v = next("ID");
      if (!v || !*v) return "--package-name needs a store package identifier";
      packageName = v;
    } else if (a == "--seed") {
      const char* v = next("N");
      int s = 0;
      if (!v || !ToInt(v, s)) return "--seed needs a number";
      seed = static_cast<unsigned>(s);
    } else if (a == "--workload") {
      if (i + 3 >= argc || !ToInt(argv[i + 1], workloadM) || !ToInt(argv[i + 2], workloadK) ||
          !ToInt(argv[i + 3], workloadL) || workloadM < 0 || workloadK < 0 || workloadL <= 0)
        return "--workload needs M K L (cones, machines, track length)";
      i += 3;
      workload = true;
    } else if (a == "--ad-unit" || a == "--test-ad-unit") {
      const char* v = next("ID");
      if (!v || !*v) return a + " needs an ad unit id";
      (a == "--ad-unit" ? adUnit : testAdUnit) = v;
    } else if (a == "--network") {
      const char* v = next("on|off");
      if (!v || (std::string(v) != "on" && std::string(v) != "off")) return "--network needs on or off";
      network = std::string(v) == "on";
    } else if (a == "--catalogue-host") {
      const char* v = next("HOST");
      if (!v || !*v) return "--catalogue-host needs a host name (host or host:port)";
      catalogueHost = v;
    } else if (a == "--ca-bundle") {
      const char* v = next("FILE");
      if (!v || !*v) return "--ca-bundle needs a PEM file";
      caBundle = v;
    } else if (a == "--analytics-dependencies") {
      const char* v = next("STATUS");
      if (!v || !*v) return "--analytics-dependencies needs Available or the name of a failure";
      analyticsDependencies = v;
    } else if (a == "--autoplay") {
      autoplay = true;
    } else if (a == "--level") {
      const char* v = next("N");
      if (!v || !ToInt(v, level) || level < 1) return "--level needs a level number from 1";
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (script.empty()) {
      script = a;
    } else {
      return "only one script can be given";
    }
  }
  if (!workload && !autoplay && script.empty()) return "give a SCRIPT, --workload M K L or --autoplay --level N";
  return engine::ContentLibrary::MissingRoot(ContentRoots());
}

std::vector<std::filesystem::path> DriverOptions::ContentRoots() const {
  std::vector<std::filesystem::path> roots{contentRoot};
  roots.insert(roots.end(), overlays.begin(), overlays.end());
  return roots;
}

const char* DriverOptions::Usage() {
  return "usage: sundae-sim [options] SCRIPT     run a driver script headless\n"
         "       sundae-sim --autoplay --level N  the bot plays level N\n"
         "       sundae-sim --workload M K L      the stack-runner workload\n"
         "  --content DIR          layer a folder over content/ (repeatable)\n"
         "  --content-root DIR     the game's content/ folder\n"
         "  --data-dir DIR         saved state here (default: in memory)\n"
         "  --screen WxH           screen size in pixels (default 1080x1920)\n"
         "  --scene N              the scene a script starts in: 0 home (default), 1 the game\n"
         "  --seed N               seed the game's random numbers\n"
         "  --autoplay --level N   play level N with the bot; one JSON line of results\n"
         "  --workload M K L       M loose cones, K machines, a track of length L\n"
         "  --ad-unit ID           the game's rewarded-video ad unit\n"
         "  --test-ad-unit ID      the ad network's sample unit, used while test ads are on\n"
         "  --package-name ID      the store package identifier the rate link opens\n"
         "  --network on|off       network reachability (default on)\n"
         "  --catalogue-host HOST  where the promotion catalogue comes from (host or host:port)\n"
         "  --ca-bundle FILE       trust only these CAs (PEM) for HTTPS; only 127.0.0.1 is reached\n"
         "  --analytics-dependencies STATUS\n"
         "                         what the analytics dependency check reports: Available\n"
         "                         (default) or the name of a failure, e.g. UnavailableMissing\n"
         "  --help                 this text\n"
         "exit status: 0 ran, 1 a script line or the run failed, 2 bad options\n";
}

}  // namespace game
