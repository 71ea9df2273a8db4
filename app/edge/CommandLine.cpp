/*
 * Registers options with CLI11 so that each option's callback both checks its text and stores it
 * straight into the caller's objects, which therefore have to live until parsing is over. The
 * constructor adds the common options, the app adds its own, and only then may Parse run. Parse
 * prints what Read finds: Read turns parser exceptions, leftover words, failed checks and a
 * missing content root into one error text, the first one met. Usage walks the same registered
 * options, so the help follows the order of registration.
 */
#include "app/edge/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "engine/content/ContentLibrary.h"

namespace app {

// strtol stops at the first character it cannot use, so a nonzero *end means trailing text: "12x"
// is refused. Empty text needs its own test, since there *end is already the terminator and it
// would pass as 0.
bool ReadInt(const std::string& text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) return false;
  out = static_cast<int>(v);
  return true;
}

// The isfinite test turns away "inf" and "nan", which strtod accepts, and also "1e999", which
// overflows to infinity.
bool ReadNumber(const std::string& text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

namespace {

constexpr size_t kDescriptionColumn = 25;

// Fields such as adUnit and catalogueHost use empty to mean "not given", so an explicit empty
// value is refused instead of quietly selecting the default.
bool Nonempty(const std::string& v) { return !v.empty(); }

bool ReadScreen(const std::string& v, int& width, int& height) {
  int w = 0, h = 0;
  char tail = 0;
  // The extra %c catches trailing text: "800x600" converts 2 items, "800x600p" 3 and "800" only 1.
  // The outputs are assigned after this test, so a refused size leaves the defaults in place.
  if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

std::vector<std::filesystem::path> CommonOptions::ContentRoots() const {
  std::vector<std::filesystem::path> roots{contentRoot};
  roots.insert(roots.end(), overlays.begin(), overlays.end());
  return roots;
}

// An empty option leaves the default already in GameSettings. The package name is copied without a
// test because CommonOptions starts it at the game's own value.
game::GameSettings CommonOptions::Settings() const {
  game::GameSettings settings;
  settings.packageName = packageName;
  if (!adUnit.empty()) settings.rewardedAdUnit = adUnit;
  if (!testAdUnit.empty()) settings.sampleAdUnit = testAdUnit;
  if (!catalogueHost.empty()) settings.catalogueHost = catalogueHost;
  return settings;
}

CommandLine::CommandLine(std::string program, std::string usage, CommonOptions& common)
    : program(std::move(program)), usage(std::move(usage)), cli(std::make_unique<CLI::App>()), common(common) {
  cli->set_help_flag("-h,--help", "this text");
  // Unknown words are collected and named by Read, in the apps' own words.
  cli->allow_extras(true);

  // The callbacks capture the caller's object through this reference, not the constructor's local
  // name, so they stay valid after the constructor returns.
  CommonOptions& o = common;
  Group("the game");
  Value("--content", "DIR", "layer a folder over content/ (repeatable)", "a folder",
        [&o](const std::string& v) { return o.overlays.emplace_back(v), true; }, true);
  Value("--content-root", "DIR", "the game's content/ folder", "a folder",
        [&o](const std::string& v) { return o.contentRoot = v, true; });
  Value("--data-dir", "DIR", "saved state and analytics here", "a folder",
        [&o](const std::string& v) { return o.dataDir = v, true; });
  const std::string size = std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight);
  Value("--screen", "WxH", "screen size in pixels (default " + size + ")", "WxH, e.g. " + size,
        [&o](const std::string& v) { return ReadScreen(v, o.screenWidth, o.screenHeight); });
  Value("--scene", "N", "start in scene N: 0 the home screen (default), 1 the game",
        "a scene number (0 home, 1 game)", [&o](const std::string& v) {
          int n = 0;
          return ReadInt(v, n) && n >= 0 && (o.scene = n, true);
        });
  Value("--seed", "N", "seed the game's random numbers", "a number", [&o](const std::string& v) {
    int n = 0;
    // A negative seed wraps: with a 32-bit unsigned, "-1" becomes 4294967295. Without the option
    // the seed stays unset, which Launch::Prepare tells apart from a seed of 0.
    return ReadInt(v, n) && (o.seed = static_cast<unsigned>(n), true);
  });
  Value("--network", "on|off", "network reachability (default on)", "on or off", [&o](const std::string& v) {
    o.network = v == "on";
    return v == "on" || v == "off";
  });
  Group("services");
  Value("--ad-unit", "ID", "the game's rewarded-video ad unit", "an ad unit id",
        [&o](const std::string& v) { return Nonempty(v) && (o.adUnit = v, true); });
  Value("--test-ad-unit", "ID", "the ad network's sample unit, used while test ads are on", "an ad unit id",
        [&o](const std::string& v) { return Nonempty(v) && (o.testAdUnit = v, true); });
  Value("--package-name", "ID", "the store package identifier the rate link opens",
        "a store package identifier", [&o](const std::string& v) { return Nonempty(v) && (o.packageName = v, true); });
  Value("--catalogue-host", "HOST", "where the promotion catalogue comes from (host or host:port)",
        "a host name (host or host:port)",
        [&o](const std::string& v) { return Nonempty(v) && (o.catalogueHost = v, true); });
  Value("--ca-bundle", "FILE", "trust only these CAs (PEM) for HTTPS", "a PEM file",
        [&o](const std::string& v) { return Nonempty(v) && (o.caBundle = v, true); });
}

// Defined here, where CLI::App is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
CommandLine::~CommandLine() = default;

void CommandLine::Group(std::string text) { heading = std::move(text); }

// Adapts a reader of one value to Values. The loop matters for repeatable options: with TakeAll,
// "--content a --content b" arrives as one list, read in order until a value is refused. The
// policy is set after Values because get_option finds only registered options.
void CommandLine::Value(const std::string& name, const std::string& form, const std::string& description,
                        const std::string& what, std::function<bool(const std::string&)> read, bool repeatable) {
  Values(name, form, description, what, 1, [read = std::move(read)](const std::vector<std::string>& values) {
    for (const std::string& v : values)
      if (!read(v)) return false;
    return true;
  });
  if (repeatable) cli->get_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void CommandLine::Values(const std::string& name, const std::string& form, const std::string& description,
                         const std::string& what, int count,
                         std::function<bool(const std::vector<std::string>&)> read) {
  // The same text serves two failures. A refused value throws it from the callback; a missing
  // value never reaches the callback, so Read looks the text up in `needs` by option name.
  const std::string error = name + " needs " + what;
  needs[name] = error;
  cli->add_option(
         name,
         [error, read = std::move(read)](const CLI::results_t& values) {
           if (!read(values)) throw CLI::ValidationError(error);
           return true;
         },
         description)
      ->type_name(form)
      ->expected(count)
      ->group(heading);
}

void CommandLine::Flag(const std::string& name, const std::string& description, bool& on) {
  cli->add_flag(name, on, description)->group(heading);
}

// Usage leaves positionals out, so the app's own usage line has to show the argument. Setting
// `positional` also changes how Read words a leftover argument.
void CommandLine::Positional(const std::string& name, std::filesystem::path& into, std::string extra) {
  cli->add_option_function<std::string>(name, [&into](const std::string& v) { into = v; })->group(heading);
  extraPositional = std::move(extra);
  positional = true;
}

void CommandLine::Check(std::function<std::optional<std::string>()> check) { checks.push_back(std::move(check)); }

// Appends without adding a newline, so several calls add up and each text brings its own line
// ends.
void CommandLine::Footer(std::string text) { footer += text; }

// The option must already be registered; get_option throws for an unknown name.
void CommandLine::Describe(const std::string& name, const std::string& description) {
  cli->get_option(name)->description(description);
}

std::optional<std::string> CommandLine::Read(int argc, const char* const* argv, bool& help) {
  help = false;
  // CallForHelp and ArgumentMismatch both derive from ParseError, so their clauses have to come
  // before the general one.
  try {
    cli->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    help = true;
    return std::nullopt;
  } catch (const CLI::ArgumentMismatch& e) {
    // A value missing: the option's own words for what it takes.
    const std::string message = e.what();
    // The mismatch message starts with the option's name and a colon, so "--seed: ..." gives the
    // key "--seed" and the answer "--seed needs a number". Without a match the parser's message is
    // returned as it is.
    auto it = needs.find(message.substr(0, message.find(':')));
    return it != needs.end() ? it->second : message;
  } catch (const CLI::ParseError& e) {
    return std::string(e.what());
  }
  // Only the first leftover word is reported, as both paths return. "--foo" is an unknown option;
  // "more" is the extra positional if the app takes one, otherwise an unknown option too. A lone
  // "-" counts as a plain word.
  for (const std::string& word : cli->remaining()) {
    if ((word.size() > 1 && word[0] == '-') || !positional) return "unknown option " + word;
    return extraPositional;
  }
  for (const auto& check : checks)
    if (auto error = check()) return error;
  return engine::ContentLibrary::MissingRoot(common.ContentRoots());
}

// Callers must test whether a status is present, not its value: --help yields 0, which still means
// exit.
std::optional<int> CommandLine::Parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  bool help = false;
  if (auto error = Read(argc, argv, help)) {
    err << program << ": " << *error << "\n" << Usage();
    return 2;
  }
  if (help) {
    out << Usage();
    return 0;
  }
  return std::nullopt;
}

std::string CommandLine::Usage() const {
  std::string text = usage + "\n";
  // A name too long for its column puts its description on the next line.
  auto line = [&text](std::string left, const std::string& description) {
    left = "  " + left;
    if (left.size() >= kDescriptionColumn) left += "\n";
    // "  --seed N" is 10 characters and gets 15 spaces. At 24 one space still separates the
    // columns; from 25 on, the name ends its line and the next starts with 25 spaces.
    left.resize(left.back() == '\n' ? left.size() + kDescriptionColumn : kDescriptionColumn, ' ');
    text += left + description + "\n";
  };
  const CLI::Option* helpOption = cli->get_help_ptr();
  std::string shown;
  for (const CLI::Option* option : cli->get_options()) {
    if (option == helpOption || option->get_positional()) continue;
    // A heading is printed whenever the group differs from the previous option's, so options of
    // one group must be registered together or the heading appears twice.
    if (option->get_group() != shown) {
      shown = option->get_group();
      text += shown + ":\n";
    }
    const std::string form = option->get_type_name();
    line(option->get_name() + (form.empty() ? "" : " " + form), option->get_description());
  }
  line(helpOption->get_name(), helpOption->get_description());
  return text + footer;
}

}  // namespace app
