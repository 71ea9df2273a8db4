/*
 * Declares the window game's own command-line options and fills an AppOptions from argv. Line
 * builds a CommandLine around this object, and its callbacks hold `this` and write straight into
 * the fields, so the object must stay in place while the line is in use. A callback answers false
 * to refuse a value. Parse and Usage each build a line for one call and drop it afterwards.
 */
#include "app/sundae/AppOptions.h"

namespace app {

std::unique_ptr<CommandLine> AppOptions::Line() {
  auto line = std::make_unique<CommandLine>("sundae", "usage: sundae [options]", *this);
  line->Group("the window");
  // The comma expression stores the value and yields true, so nothing is refused; an empty FILE
  // leaves the path empty, which means no script.
  line->Value("--script", "FILE", "feed a driver script's input (frames, press, move, ...)", "a file",
              [this](const std::string& v) { return script = v, true; });
  line->Value("--screenshot", "FILE", "write a PNG of frame N and quit (frames of 1/60 s)", "a file",
              [this](const std::string& v) { return screenshot = v, true; });
  line->Value("--frames", "N", "with --screenshot: the frame to keep (default 1)", "a number from 1",
              [this](const std::string& v) {
                // Kept apart from the value, so the check below can tell an explicit `--frames 1`
                // from the default 1.
                framesGiven = true;
                return ReadInt(v, frames) && frames >= 1;
              });
  line->Flag("--show-fps", "show the frame rate from the start", showFps);
  // An empty name is refused because an empty path already stands for no video.
  line->Value("--play-video", "FILE", "play a video file full screen over the game, looping", "a video file",
              [this](const std::string& v) { return !v.empty() && (playVideo = v, true); });
  line->Value("--record-urls", "FILE", "append opened addresses to FILE instead of opening them", "a file",
              [this](const std::string& v) { return !v.empty() && (recordUrls = v, true); });
  line->Value("--record", "FILE",
              "write the session as a replay (HTTP refused, ads scripted);\n"
              "                         with --script, the session ends with the script",
              "a file", [this](const std::string& v) { return !v.empty() && (record = v, true); });
  line->Group("the local ad network");
  line->Value("--ad-load-seconds", "S", "how long an ad takes to load (default 1)", "seconds from 0 to 60",
              [this](const std::string& v) {
                return ReadNumber(v, ads.loadSeconds) && ads.loadSeconds >= 0 && ads.loadSeconds <= 60;
              });
  line->Value("--ad-fail-rate", "R", "share of ad loads that fail, 0 to 1 (default 0)", "a share from 0 to 1",
              [this](const std::string& v) { return ReadNumber(v, ads.failRate) && ads.failRate >= 0 && ads.failRate <= 1; });
  line->Value("--ad-seconds", "S", "how long an ad runs before its reward (default 5)", "seconds from 0 to 120",
              [this](const std::string& v) {
                // Range-checked in a local before narrowing: 120 is stored, 121 is refused and
                // leaves watchSeconds as it was.
                double seconds = 0;
                if (!ReadNumber(v, seconds) || seconds < 0 || seconds > 120) return false;
                ads.watchSeconds = static_cast<float>(seconds);
                return true;
              });
  line->Check([this]() -> std::optional<std::string> {
    if (framesGiven && screenshot.empty()) return "--frames goes with --screenshot FILE";
    return std::nullopt;
  });
  line->Footer(
      "Without a display, set SDL_VIDEODRIVER=offscreen for screenshots.\n"
      "exit status: 0 ran, 1 the game or a script line failed, 2 bad options\n");
  return line;
}

std::optional<int> AppOptions::Parse(int argc, char** argv, std::ostream& out, std::ostream& err) {
  return Line()->Parse(argc, argv, out, err);
}

// The temporary AppOptions lives to the end of the full expression, so the callbacks' `this` holds
// while the text is made.
std::string AppOptions::Usage() { return AppOptions().Line()->Usage(); }

}  // namespace app
