// The apps' command lines: each option's value form and error, the statuses
// (0 after --help, 2 bad options), and the settings the options give the game.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/sim/DriverOptions.h"
#include "app/sundae/AppOptions.h"

namespace {

// The macro must expand to a string literal, because the two parts are joined by the compiler.
constexpr const char* kContent = SUNDAE_SOURCE_DIR "/content";

// What one parse gave back. An empty status means the program may go on; a number is the status it
// should exit with.
struct Parsed {
  std::optional<int> status;
  std::string error;  // the first line on stderr
  std::string out;
};

// Runs either app's parser on a list of arguments, with both output streams captured. The list is
// taken by value because it is changed here and the parser gets pointers into it.
template <class Options>
Parsed Parse(Options& options, std::vector<std::string> args) {
  // Set before parsing, so cases that name no folder have a real one, while --content-root can
  // still replace it.
  options.contentRoot = kContent;
  // Stands in for the program name, which takes index 0 in argv; the arguments under test start at
  // 1.
  args.insert(args.begin(), "app");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until Parse
  // returns. No null pointer ends the list, so the parser has to go by the count.
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  Parsed run;
  run.status = options.Parse(static_cast<int>(argv.size()), argv.data(), out, err);
  // With no line break find gives npos and substr keeps the whole text, so an empty stream gives
  // an empty error.
  run.error = err.str().substr(0, err.str().find('\n'));
  run.out = out.str();
  return run;
}

TEST(CommandLineTest, BadOptionsSayWhatTheyNeedAndExitWithTwo) {
  // Most cases that carry a bad option also name x.sim, so the error comes from the option and not
  // from a missing script. They cover values that are absent, empty, zero, negative or followed by
  // extra text, as in 5x5x.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--frobnicate", "x.sim"}, "sundae-sim: unknown option --frobnicate"},
      {{"--screen"}, "sundae-sim: --screen needs WxH, e.g. 1080x1920"},
      {{"--screen", "0x5", "x.sim"}, "sundae-sim: --screen needs WxH, e.g. 1080x1920"},
      {{"--screen", "5x5x", "x.sim"}, "sundae-sim: --screen needs WxH, e.g. 1080x1920"},
      {{"--network", "maybe", "x.sim"}, "sundae-sim: --network needs on or off"},
      {{"--seed", "seven", "x.sim"}, "sundae-sim: --seed needs a number"},
      {{"--scene", "-1", "x.sim"}, "sundae-sim: --scene needs a scene number (0 home, 1 game)"},
      {{"--ad-unit", "", "x.sim"}, "sundae-sim: --ad-unit needs an ad unit id"},
      {{"x.sim", "--catalogue-host"}, "sundae-sim: --catalogue-host needs a host name (host or host:port)"},
      {{"--workload", "1", "2"}, "sundae-sim: --workload needs M K L (cones, machines, track length)"},
      {{"--workload", "1", "2", "0"}, "sundae-sim: --workload needs M K L (cones, machines, track length)"},
      {{"--autoplay", "--level", "0"}, "sundae-sim: --level needs a level number from 1"},
      {{"a.sim", "b.sim"}, "sundae-sim: only one script can be given"},
      {{"--verify"}, "sundae-sim: --verify needs a replay file"},
      {{"--verify", "a.sim", "b.sim"}, "sundae-sim: --verify takes the replay in place of a SCRIPT"},
      {{}, "sundae-sim: give a SCRIPT, --workload M K L or --autoplay --level N"},
      {{"--content-root", "/no/such/folder", "x.sim"}, "sundae-sim: no content folder at /no/such/folder"},
  };
  for (const auto& c : cases) {
    // Fresh options for each case, so nothing parsed earlier can carry over.
    app::DriverOptions options;
    const Parsed run = Parse(options, c.args);
    // Comparing the optional with 2 also fails when it is empty, that is, when the bad option was
    // accepted.
    EXPECT_EQ(run.status, 2) << c.error;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the message may go on after the expected text. The window cases below ask for the whole
    // line.
    EXPECT_EQ(run.error.rfind(c.error, 0), 0u) << run.error;
  }
  // The nan case needs care in the parser: it reads as a number but fails every comparison, so a
  // test for below 0 or above 60 would let it through.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } windowCases[] = {
      {{"stray"}, "sundae: unknown option stray"},
      {{"--frames"}, "sundae: --frames needs a number from 1"},
      {{"--frames", "3"}, "sundae: --frames goes with --screenshot FILE"},
      {{"--frames", "0", "--screenshot", "a.png"}, "sundae: --frames needs a number from 1"},
      {{"--ad-fail-rate", "2"}, "sundae: --ad-fail-rate needs a share from 0 to 1"},
      {{"--ad-load-seconds", "nan"}, "sundae: --ad-load-seconds needs seconds from 0 to 60"},
      {{"--screen", "x"}, "sundae: --screen needs WxH, e.g. 540x960"},
      {{"--record"}, "sundae: --record needs a file"},
      {{"--record", ""}, "sundae: --record needs a file"},
  };
  for (const auto& c : windowCases) {
    app::AppOptions options;
    const Parsed run = Parse(options, c.args);
    EXPECT_EQ(run.status, 2) << c.error;
    EXPECT_EQ(run.error, c.error);
  }
}

TEST(CommandLineTest, OptionsReachTheirFieldsAndTheGamesSettings) {
  app::DriverOptions driver;
  // The value -3 starts with a dash and must still be read as the seed, not as an option.
  // --content is given twice to show that it adds up.
  const Parsed run = Parse(driver, {"--content", kContent, "--screen", "720x1280", "--seed", "-3", "--content", "/tmp",
                                 "--ad-unit", "unit/1", "--catalogue-host", "127.0.0.1:8443", "--network", "off",
                                 "--scene", "1", "x.sim"});
  // Stops the test here on failure, as the fields below mean nothing after a refused parse.
  ASSERT_EQ(run.status, std::nullopt) << run.error;
  EXPECT_EQ(driver.script, "x.sim");
  // The root set by the helper comes first, then the --content folders in the order given. A
  // repeated folder is kept, so kContent stands twice.
  EXPECT_EQ(driver.ContentRoots(), (std::vector<std::filesystem::path>{kContent, kContent, "/tmp"}));
  EXPECT_EQ(driver.screenWidth, 720);
  EXPECT_EQ(driver.screenHeight, 1280);
  // 4294967296 - 3 = 4294967293.
  EXPECT_EQ(driver.seed, 4294967293u);  // as the number wraps to 32 bits
  EXPECT_FALSE(driver.network);
  EXPECT_EQ(driver.scene, 1);
  // Follows the options one step further, into the settings the game reads; those without an
  // option given keep their defaults.
  const game::GameSettings settings = driver.Settings();
  EXPECT_EQ(settings.rewardedAdUnit, "unit/1");
  EXPECT_EQ(settings.sampleAdUnit, game::Settings::kSampleRewardedAdUnit) << "not given: the default";
  EXPECT_EQ(settings.catalogueHost, "127.0.0.1:8443");
  EXPECT_EQ(settings.packageName, game::Settings::kPackageName);

  app::DriverOptions workload;
  ASSERT_EQ(Parse(workload, {"--workload", "3", "2", "100"}).status, std::nullopt);
  EXPECT_TRUE(workload.workload);
  // The three counts are checked by their sum: 3 + 2 + 100 = 105.
  EXPECT_EQ(workload.workloadM + workload.workloadK + workload.workloadL, 105);

  app::DriverOptions verify;
  ASSERT_EQ(Parse(verify, {"--verify", "run.sim", "--seed", "1"}).status, std::nullopt);
  EXPECT_TRUE(verify.verify);
  EXPECT_EQ(verify.script, "run.sim") << "the replay is the script the driver runs";

  app::AppOptions window;
  // --frames is accepted here because --screenshot comes with it; alone it is refused, as the test
  // above shows.
  ASSERT_EQ(Parse(window, {"--show-fps", "--ad-seconds", "7.5", "--screenshot", "a.png", "--frames", "4"}).status,
            std::nullopt);
  EXPECT_TRUE(window.showFps);
  EXPECT_FLOAT_EQ(window.ads.watchSeconds, 7.5f);
  EXPECT_EQ(window.frames, 4);
  EXPECT_EQ(window.screenWidth, 540) << "the window's own default";
  EXPECT_TRUE(window.record.empty());
  app::AppOptions recording;
  ASSERT_EQ(Parse(recording, {"--record", "out/run.sim", "--script", "a.sim"}).status, std::nullopt);
  EXPECT_EQ(recording.record, "out/run.sim");
}

TEST(CommandLineTest, HelpListsEveryOptionAndExitsWithZero) {
  app::DriverOptions driver;
  // The unknown option after --help would give status 2 if it were read, so a 0 shows that help
  // ends the parse first.
  const Parsed run = Parse(driver, {"--help", "--frobnicate"});
  EXPECT_EQ(run.status, 0);
  // The help goes to the normal output and is the usage text with nothing added.
  EXPECT_EQ(run.out, app::DriverOptions::Usage());
  // Matched with their column spacing and, for each, the line end, so a change in the layout of
  // the usage text has to be made here too.
  for (const char* line : {"  --content DIR          layer a folder over content/ (repeatable)\n",
                           "  --workload M K L       M loose cones, K machines, a track of length L\n",
                           "  --help                 this text\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  // The window app's text is read directly, without a parse, and only the start of the line is
  // matched.
  EXPECT_NE(app::AppOptions::Usage().find("  --frames N             with --screenshot"), std::string::npos);
}

}  // namespace
