#include "app/sundae/AppOptions.h"

#include <cstdio>
#include <cmath>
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
bool ToDouble(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return s[0] && !*end && std::isfinite(out);
}
}  // namespace

std::optional<std::string> AppOptions::Parse(int argc, char** argv) {
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto takes = [&]() {
      if (v) ++i;
      return v != nullptr;
    };
    if (a == "--help" || a == "-h") {
      help = true;
      return std::nullopt;
    } else if (a == "--content") {
      if (!takes()) return "--content needs a folder";
      overlays.emplace_back(v);
    } else if (a == "--content-root") {
      if (!takes()) return "--content-root needs a folder";
      contentRoot = v;
    } else if (a == "--data-dir") {
      if (!takes()) return "--data-dir needs a folder";
      dataDir = v;
    } else if (a == "--screen") {
      if (!takes() || std::sscanf(v, "%dx%d", &windowWidth, &windowHeight) != 2 ||
          windowWidth <= 0 || windowHeight <= 0)
        return "--screen needs WxH, e.g. 540x960";
    } else if (a == "--network") {
      if (!takes() || (std::string(v) != "on" && std::string(v) != "off"))
        return "--network needs on or off";
      network = std::string(v) == "on";
    } else if (a == "--script") {
      if (!takes()) return "--script needs a file";
      script = v;
    } else if (a == "--screenshot") {
      if (!takes()) return "--screenshot needs a file";
      screenshot = v;
    } else if (a == "--frames") {
      if (!takes() || !ToInt(v, frames) || frames < 1) return "--frames needs a number from 1";
      framesGiven = true;
    } else if (a == "--seed") {
      int s = 0;
      if (!takes() || !ToInt(v, s)) return "--seed needs a number";
      seed = static_cast<unsigned>(s);
    } else if (a == "--ad-unit" || a == "--test-ad-unit") {
      if (!takes() || !*v) return a + " needs an ad unit id";
      (a == "--ad-unit" ? adUnit : testAdUnit) = v;
    } else if (a == "--ad-load-seconds") {
      if (!takes() || !ToDouble(v, ads.loadSeconds) || ads.loadSeconds < 0 || ads.loadSeconds > 60)
        return "--ad-load-seconds needs seconds from 0 to 60";
    } else if (a == "--ad-fail-rate") {
      if (!takes() || !ToDouble(v, ads.failRate) || ads.failRate < 0 || ads.failRate > 1)
        return "--ad-fail-rate needs a share from 0 to 1";
    } else if (a == "--ad-seconds") {
      double secs = 0;
      if (!takes() || !ToDouble(v, secs) || secs < 0 || secs > 120) return "--ad-seconds needs seconds from 0 to 120";
      ads.watchSeconds = static_cast<float>(secs);
    } else if (a == "--scene") {
      if (!takes() || !ToInt(v, scene) || scene < 0) return "--scene needs a scene number (0 home, 1 game)";
    } else if (a == "--show-fps") {
      showFps = true;
    } else if (a == "--package-name") {
      if (!takes() || !*v) return "--package-name needs a store package identifier";
      packageName = v;
    } else if (a == "--play-video") {
      if (!takes() || !*v) return "--play-video needs a video file";
      playVideo = v;
    } else if (a == "--catalogue-host") {
      if (!takes() || !*v) return "--catalogue-host needs a host name (host or host:port)";
      catalogueHost = v;
    } else if (a == "--ca-bundle") {
      if (!takes() || !*v) return "--ca-bundle needs a PEM file";
      caBundle = v;
    } else if (a == "--record-urls") {
      if (!takes() || !*v) return "--record-urls needs a file";
      recordUrls = v;
    } else if (a == "--record") {  // replays (app/replay)
      if (!takes() || !*v) return "--record needs a file";
      record = v;
    } else {
      return "unknown option " + a;
    }
  }
  if (framesGiven && screenshot.empty()) return "--frames goes with --screenshot FILE";
  return engine::ContentLibrary::MissingRoot(ContentRoots());
}

std::vector<std::filesystem::path> AppOptions::ContentRoots() const {
  std::vector<std::filesystem::path> roots{contentRoot};
  roots.insert(roots.end(), overlays.begin(), overlays.end());
  return roots;
}

const char* AppOptions::Usage() {
  return "usage: sundae [options]\n"
         "  --content DIR          layer a folder over content/ (repeatable)\n"
         "  --content-root DIR     the game's content/ folder\n"
         "  --data-dir DIR         saved state and analytics here\n"
         "  --screen WxH           window size in pixels (default 540x960)\n"
         "  --network on|off       network reachability (default on)\n"
         "  --script FILE          feed a driver script's input (frames, press, move, ...)\n"
         "  --seed N               seed the game's random numbers\n"
         "  --screenshot FILE      write a PNG of frame N and quit (frames of 1/60 s)\n"
         "  --frames N             with --screenshot: the frame to keep (default 1)\n"
         "  --ad-unit ID           the game's rewarded-video ad unit\n"
         "  --test-ad-unit ID      the ad network's sample unit, used while test ads are on\n"
         "  --ad-load-seconds S    how long an ad takes to load (default 1)\n"
         "  --ad-fail-rate R       share of ad loads that fail, 0 to 1 (default 0)\n"
         "  --ad-seconds S         how long an ad runs before its reward (default 5)\n"
         "  --scene N              start in scene N: 0 the home screen (default), 1 the game\n"
         "  --show-fps             show the frame rate from the start\n"
         "  --package-name ID      the store package identifier the rate link opens\n"
         "  --play-video FILE      play a video file full screen over the game, looping\n"
         "  --catalogue-host HOST  where the promotion catalogue comes from (host or host:port)\n"
         "  --ca-bundle FILE       trust only these CAs (PEM) for HTTPS\n"
         "  --record-urls FILE     append opened addresses to FILE instead of opening them\n"
         "  --record FILE          write the session as a replay (HTTP refused, ads scripted);\n"
         "                         with --script, the session ends with the script\n"
         "  --help                 this text\n"
         "Without a display, set SDL_VIDEODRIVER=offscreen for screenshots.\n"
         "exit status: 0 ran, 1 the game or a script line failed, 2 bad options\n";
}

}  // namespace game
