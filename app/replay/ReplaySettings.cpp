/*
 * Writes and reads a replay's "# replay " header lines and computes the identity of the content a
 * replay belongs to. Header and ReadSetting are two halves of one format, so a setting added to
 * one has to be added to the other. Read passes each prefixed line to ReadSetting, then checks
 * that the version, content and screen lines were there.
 */
#include "app/replay/ReplaySettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

#include "app/replay/StateDigest.h"
#include "engine/net/NullHttpClient.h"
#include "engine/platform/runtime/Runtime.h"

namespace app {

namespace {

constexpr const char* kPrefix = "# replay ";

// errno is cleared first because strtoll sets it only on failure; ERANGE then exposes a number too
// large for long long, which would otherwise come back as the nearest limit. `out` is written even
// when the result is false, so callers use it only on success.
bool Whole(const std::string& s, long long low, long long high, long long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 10);
  return !*end && errno != ERANGE && out >= low && out <= high;
}

bool OnOff(const std::string& s, bool& out) {
  if (s != "on" && s != "off") return false;
  out = s == "on";
  return true;
}

// One header line's words after "# replay "; an error text when they are bad.
std::string ReadSetting(ReplaySettings& r, const std::vector<std::string>& w, bool& versionSeen) {
  const std::string& key = w[0];
  long long n = 0;
  auto one = [&w]() { return w.size() == 2; };
  if (key == "version") {
    if (!one() || !Whole(w[1], 1, INT_MAX, n)) return "version needs a number";
    if (n != ReplaySettings::kVersion)
      return "replay version " + w[1] + " is not one this build reads (it reads version " +
             std::to_string(ReplaySettings::kVersion) + ")";
    versionSeen = true;
  } else if (key == "content") {
    if (!one() || w[1].size() != 16) return "content needs the 16-digit content identity";
    r.content = w[1];
  } else if (key == "scene") {
    if (!one() || !Whole(w[1], 0, 1000, n)) return "scene needs a scene number";
    r.scene = static_cast<int>(n);
  } else if (key == "screen") {
    char x = 0;
    std::istringstream in(one() ? w[1] : "");
    // The final peek refuses trailing text such as "800x600p". A wrong word count feeds in an
    // empty string, which fails at the first read. Failed input may leave the sizes half set, but
    // Read then discards the whole object.
    if (!(in >> r.screenWidth >> x >> r.screenHeight) || x != 'x' || r.screenWidth <= 0 ||
        r.screenHeight <= 0 || r.screenWidth > 100000 || r.screenHeight > 100000 || in.peek() != EOF)
      return "screen needs WxH";
  } else if (key == "seed") {
    // The range is that of unsigned, so a seed given as -1 on the command line and recorded as
    // 4294967295 reads back unchanged.
    if (!one() || !Whole(w[1], 0, UINT_MAX, n)) return "seed needs a number";
    r.seed = static_cast<unsigned>(n);
  } else if (key == "network" || key == "show-fps") {
    if (!one() || !OnOff(w[1], key == "network" ? r.network : r.showFps)) return key + " needs on or off";
  } else if (key == "http") {
    if (!one() || w[1] != "refused") return "http must be refused: a replay cannot reproduce answers";
  } else if (key == "ads") {
    if (!one() || w[1] != "scripted") return "ads must be scripted: a replay cannot reproduce the ad network's timing";
  } else if (key == "saved") {
    // Keys may hold spaces ("initial value"): the value is the last word.
    if (w.size() < 3 || !Whole(w.back(), INT32_MIN, INT32_MAX, n)) return "saved needs KEY and a 32-bit integer";
    // "saved initial value 3" splits into four words: the loop joins the middle ones to "initial
    // value" and stops before the last, which Whole has already read as 3.
    std::string name = w[1];
    for (size_t i = 2; i + 1 < w.size(); ++i) name += " " + w[i];
    r.saved.emplace_back(name, static_cast<std::int32_t>(n));
  } else if (key == "digest-every") {
    if (!one() || !Whole(w[1], 1, 1000000, n)) return "digest-every needs a number of frames";
    r.digestEvery = static_cast<int>(n);
  } else {
    // An unknown setting stops the reading instead of being skipped, so a replay is not run under
    // conditions only partly understood.
    return "unknown replay setting " + key;
  }
  return {};
}

}  // namespace

std::string ReplaySettings::Header(const std::string& madeBy) const {
  std::ostringstream out;
  out << "# Sundae Rush replay, recorded by " << madeBy << ": a driver script. Check it with\n"
      << "#   sundae-sim --verify FILE\n"
      << kPrefix << "version " << kVersion << "\n"
      << kPrefix << "content " << content << "\n"
      << kPrefix << "scene " << scene << "\n"
      << kPrefix << "screen " << screenWidth << "x" << screenHeight << "\n";
  // The line is left out when there is no seed, and Read then leaves the seed unset as well.
  if (seed) out << kPrefix << "seed " << *seed << "\n";
  out << kPrefix << "network " << (network ? "on" : "off") << "\n"
      << kPrefix << "show-fps " << (showFps ? "on" : "off") << "\n"
      << kPrefix << "http refused\n"
      << kPrefix << "ads scripted\n";
  for (const auto& [key, value] : saved) out << kPrefix << "saved " << key << " " << value << "\n";
  out << kPrefix << "digest-every " << digestEvery << "\n";
  return out.str();
}

// An empty result has two meanings, told apart by `error`: with a text the file or its header is
// bad; without one it has no version or content line and can be taken as a plain script.
std::optional<ReplaySettings> ReplaySettings::Read(const std::filesystem::path& file, std::string& error) {
  error.clear();
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  ReplaySettings r;
  bool versionSeen = false, contentSeen = false, screenSeen = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Header lines are recognised anywhere in the file, not just at the top; other lines are
    // passed over but still counted, so errors name the right line.
    if (line.rfind(kPrefix, 0) != 0) continue;
    std::istringstream words(line.substr(std::string(kPrefix).size()));
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.empty()) continue;
    contentSeen |= w[0] == "content";
    screenSeen |= w[0] == "screen";
    if (std::string bad = ReadSetting(r, w, versionSeen); !bad.empty()) {
      error = file.string() + ":" + std::to_string(number) + ": " + bad;
      return std::nullopt;
    }
  }
  if (!versionSeen) {
    if (contentSeen) error = file.string() + ": a replay header without its \"# replay version\" line";
    return std::nullopt;
  }
  if (!contentSeen || !screenSeen) {
    // When both lines are absent, the content line is the one named.
    error = file.string() + ": the replay header lacks its " + (contentSeen ? "screen" : "content") + " line";
    return std::nullopt;
  }
  return r;
}

std::string ContentIdentity(const std::vector<std::filesystem::path>& roots) {
  namespace fs = std::filesystem;
  // The sorted map makes the hash independent of the order in which directories list their files.
  // A later root replaces an earlier file with the same relative path, so only the winning file's
  // bytes count.
  std::map<std::string, fs::path> files;  // relative path -> the file that wins
  for (const fs::path& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      // The generic form uses "/" on every platform, which the "video/" test below relies on and
      // which keeps the hashed names alike. Files under video/ do not affect the identity.
      const std::string relative = it->path().lexically_relative(root).generic_string();
      if (relative.rfind("video/", 0) == 0) continue;
      files[relative] = it->path();
    }
  }
  std::uint64_t hash = StateDigest::kFnvBasis;
  for (const auto& [relative, path] : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::uint64_t size = bytes.size();
    // The added 1 takes in the terminating zero, and the size goes in before the bytes, so text
    // cannot shift between name and contents unnoticed: file "a" holding "bc" and file "ab"
    // holding "c" feed different bytes to the hash.
    hash = StateDigest::Fnv(relative.c_str(), relative.size() + 1, hash);
    hash = StateDigest::Fnv(&size, sizeof size, hash);
    hash = StateDigest::Fnv(bytes.data(), bytes.size(), hash);
  }
  return StateDigest::Hex(hash);
}

// Puts into effect what the header's "http refused" line states.
void RefuseHttp(engine::Runtime& runtime) {
  runtime.SetHttp(std::make_unique<engine::NullHttpClient>(engine::HttpSettings{}));
}

}  // namespace app
