/*
 * Declares the driver's options as a table bound to the fields of DriverOptions and parses argv
 * through it. Parse() and Usage() both build that table with Line(), so the help text and the
 * accepted options come from the same entries. The callbacks capture `this`, so a table must not
 * outlive its options object.
 */
#include "app/sim/DriverOptions.h"

namespace app {

std::unique_ptr<CommandLine> DriverOptions::Line() {
  auto line = std::make_unique<CommandLine>("sundae-sim",
                                            "usage: sundae-sim [options] SCRIPT     run a driver script (or a replay) headless\n"
                                            "       sundae-sim --verify REPLAY       replay a recording; 0 only when every digest matches\n"
                                            "       sundae-sim --autoplay --level N  the bot plays level N\n"
                                            "       sundae-sim --workload M K L      the stack-runner workload",
                                            *this);
  line->Describe("--data-dir", "saved state here (default: in memory)");
  line->Describe("--scene", "the scene a script starts in: 0 home (default), 1 the game");
  line->Describe("--ca-bundle", "trust only these CAs (PEM) for HTTPS; only 127.0.0.1 is reached");
  line->Value("--analytics-dependencies", "STATUS",
              "what the analytics dependency check reports: Available (default) or the name of a failure, "
              "e.g. UnavailableMissing",
              "Available or the name of a failure",
              [this](const std::string& v) { return !v.empty() && (analyticsDependencies = v, true); });
  line->Group("the driver");
  line->Positional("SCRIPT", script, "only one script can be given");
  line->Value("--verify", "REPLAY", "replay a recording; 0 only when every digest matches", "a replay file",
              [this](const std::string& v) {
                // A refused empty value must not leave verify set, because the check below would
                // then copy an empty verifyFile into script.
                if (v.empty()) return false;
                verify = true;
                verifyFile = v;
                return true;
              });
  line->Flag("--autoplay", "play level --level N with the bot; one JSON line of results", autoplay);
  // The range test reads level after ReadInt has filled it, so the two stay in this order; a
  // parsed 0 is refused.
  line->Value("--level", "N", "the level --autoplay plays (default 1)", "a level number from 1",
              [this](const std::string& v) { return ReadInt(v, level) && level >= 1; });
  line->Values("--workload", "M K L", "M loose cones, K machines, a track of length L",
               "M K L (cones, machines, track length)", 3, [this](const std::vector<std::string>& v) {
                 // The size test comes first so that v[0] to v[2] exist. M and K may be 0 but L
                 // may not: 0 0 100 passes, 5 2 0 does not.
                 workload = v.size() == 3 && ReadInt(v[0], workloadM) && ReadInt(v[1], workloadK) && ReadInt(v[2], workloadL) &&
                            workloadM >= 0 && workloadK >= 0 && workloadL > 0;
                 return workload;
               });
  line->Check([this]() -> std::optional<std::string> {
    // Copying the replay into script lets main open the same field in either mode, and the test
    // for a missing SCRIPT below then passes.
    if (verify) {
      if (!script.empty()) return "--verify takes the replay in place of a SCRIPT";
      script = verifyFile;
    }
    if (!workload && !autoplay && script.empty()) return "give a SCRIPT, --workload M K L or --autoplay --level N";
    return std::nullopt;
  });
  line->Footer("exit status: 0 ran, 1 a script line or the run failed, 2 bad options\n");
  return line;
}

std::optional<int> DriverOptions::Parse(int argc, char** argv, std::ostream& out, std::ostream& err) {
  return Line()->Parse(argc, argv, out, err);
}

// The temporary options object lives until the full expression ends, so the callbacks' `this`
// stays valid while the text is made.
std::string DriverOptions::Usage() { return DriverOptions().Line()->Usage(); }

}  // namespace app
