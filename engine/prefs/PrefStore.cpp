#include "engine/prefs/PrefStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "sundae-prefs 1";
// Serialize spells this word out again in its format string, so the two must change together.
constexpr std::string_view kEnd = "end ";
// Preferences are a handful of integers; anything this large is not ours.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;
// Kept-aside files beyond the newest this many are deleted.
constexpr std::size_t kKeptAside = 3;

// Hashes byte by byte, wrapping modulo 2^64. The unsigned char matters: a signed one would
// sign-extend bytes from 0x80 up and give another result, and files already written would then
// fail Parse's checksum test.
std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Escapes the characters that carry the file's structure, so in a record the first raw tab ends
// the key and a raw newline ends the line. The backslash is escaped too, or a key holding a
// backslash and a 't' would read back as a tab.
void AppendEscaped(std::string& out, std::string_view key) {
  for (char c : key) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

// Undoes AppendEscaped in one pass from the left, so an escaped backslash followed by 'n' gives a
// backslash and 'n', not a newline. On false, `out` holds whatever was decoded so far.
bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r') return false;  // always written escaped
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Accepts only a number that fills the whole string and fits T: "12x" fails because parsing stops
// early, and "2147483648" fails as out of range for a 32-bit signed value. Spaces and a leading
// plus are refused too. After a false return `value` may still have changed, as with "12x", which
// leaves 12 in it.
template <class T>
bool ParseWhole(std::string_view s, T& value, int base = 10) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && end == s.data() + s.size();
}

// The name a flush of older builds wrote through; still cleared when it is a
// file left by one, never used for writing.
std::filesystem::path LegacyTempPath(const std::filesystem::path& file) {
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  return tmp;
}

// The number n of "<file>.bad-<n>", or 0 if `name` is not one.
unsigned long AsideNumber(const std::string& name, const std::string& prefix) {
  unsigned long n = 0;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  if (!ParseWhole(std::string_view(name).substr(prefix.size()), n)) return 0;
  return n;
}

}  // namespace

PrefStore::PrefStore() = default;

PrefStore::PrefStore(std::filesystem::path file_) : file(std::move(file_)) { Load(); }

// The hook given to SetAfterFlush can run from here, so whatever it captures must outlive the
// store.
PrefStore::~PrefStore() {
  if (dirty) Flush();
}

bool PrefStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

std::int32_t PrefStore::GetInt(std::string_view key) const {
  auto it = values.find(key);
  return it == values.end() ? 0 : it->second;
}

void PrefStore::SetInt(std::string_view key, std::int32_t value) {
  auto it = values.find(key);
  if (it == values.end()) {
    // A new key counts as a change even when its value is 0, because HasKey tells a stored 0 from
    // an absent key.
    values.emplace(std::string(key), value);
  } else if (it->second != value) {
    it->second = value;
  } else {
    return;  // an unchanged value needs no file write
  }
  dirty = true;
  unflushed.emplace(key);
}

std::vector<std::string> PrefStore::UnflushedKeys() const {
  return {unflushed.begin(), unflushed.end()};
}

std::vector<std::string> PrefStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values.size());
  for (const auto& [key, value] : values) keys.push_back(key);
  return keys;
}

std::string PrefStore::Serialize(const std::map<std::string, std::int32_t, std::less<>>& values) {
  std::string text;
  text += kHeader;
  text += '\n';
  for (const auto& [key, value] : values) {
    AppendEscaped(text, key);
    text += '\t';
    text += std::to_string(value);
    text += '\n';
  }
  // The end line is built apart from `text`, since the checksum covers exactly the bytes before
  // it. At most it takes 4 + 20 + 1 + 16 + 1 characters and a terminator, 43 bytes.
  char end[64];
  std::snprintf(end, sizeof end, "end %zu %016llx\n", values.size(),
                static_cast<unsigned long long>(Fnv1a64(text)));
  text += end;
  return text;
}

// Checks from the outside in: header, end line, checksum, then the records and their count. Damage
// is thus mostly reported as truncation or a mismatch, and a record error means that the checksum
// matched text that is still malformed.
std::optional<std::map<std::string, std::int32_t, std::less<>>> PrefStore::Parse(
    std::string_view text, std::string& problem) {
  auto fail = [&](std::string why) {
    problem = std::move(why);
    return std::nullopt;
  };
  if (text.empty()) return fail("empty file");
  std::size_t headerEnd = text.find('\n');
  if (headerEnd == std::string_view::npos && kHeader.starts_with(text)) {
    return fail("truncated (in the header)");
  }
  if (text.substr(0, headerEnd) != kHeader) return fail("not a preference file (bad header)");
  if (text.back() != '\n') return fail("truncated (no end line)");

  // The terminator is the last line; everything before it is what it checks.
  std::size_t endStart = text.rfind('\n', text.size() - 2) + 1;
  // With only the 14-character header and its newline, rfind finds nothing and npos + 1 wraps to
  // 0, which is not past headerEnd.
  if (endStart <= headerEnd) return fail("truncated (no end line)");
  std::string_view endLine = text.substr(endStart, text.size() - 1 - endStart);
  if (endLine.substr(0, kEnd.size()) != kEnd) return fail("truncated (no end line)");
  endLine.remove_prefix(kEnd.size());
  std::size_t space = endLine.find(' ');
  std::size_t count = 0;
  std::uint64_t checksum = 0;
  if (space == std::string_view::npos || !ParseWhole(endLine.substr(0, space), count) ||
      endLine.size() - space - 1 != 16 || !ParseWhole(endLine.substr(space + 1), checksum, 16)) {
    return fail("bad end line");
  }
  if (Fnv1a64(text.substr(0, endStart)) != checksum) return fail("checksum mismatch");

  std::map<std::string, std::int32_t, std::less<>> values;
  std::string_view body = text.substr(headerEnd + 1, endStart - headerEnd - 1);
  int lineNo = 1;
  std::string key;
  while (!body.empty()) {
    ++lineNo;
    std::size_t nl = body.find('\n');
    std::string_view line = body.substr(0, nl);
    // A newline is always found here: the body stops just before the end line, so its last byte is
    // one.
    body.remove_prefix(nl + 1);
    std::size_t tab = line.find('\t');
    std::int32_t value = 0;
    if (tab == std::string_view::npos || !Unescape(line.substr(0, tab), key) ||
        !ParseWhole(line.substr(tab + 1), value)) {
      return fail("line " + std::to_string(lineNo) + ": bad entry");
    }
    if (!values.emplace(key, value).second) {
      return fail("line " + std::to_string(lineNo) + ": duplicate key");
    }
  }
  if (values.size() != count) return fail("entry count does not match end line");
  return values;
}

void PrefStore::Load() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Temp files that were never renamed are flushes cut short; the real file
  // still stands. Only regular files are ours to delete: anything else at such
  // a name (a folder, a link) stays, and blocks nothing, as every flush picks
  // a fresh name.
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::vector<std::string> foreign = AtomicFile::RemoveStaleTemps(dir, file.filename().string());
  const fs::path legacy = LegacyTempPath(file);
  const fs::file_type legacyType = fs::symlink_status(legacy, ec).type();
  if (legacyType == fs::file_type::regular)
    fs::remove(legacy, ec);
  else if (legacyType != fs::file_type::not_found)
    foreign.push_back(legacy.filename().string());
  for (const std::string& name : foreign)
    Log::Warning("prefs: ", (dir / name).string(), " is not a file of ours (left alone)");

  fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return;  // fresh install
  if (ec) return MoveAside("cannot be examined: " + ec.message());
  if (!fs::is_regular_file(fs::status(file, ec))) return MoveAside("not a regular file");
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return MoveAside("cannot be read: " + ec.message());
  if (size > kMaxFileSize) return MoveAside("too large (" + std::to_string(size) + " bytes)");

  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return MoveAside("cannot be opened");
  std::ostringstream text;
  if (size > 0) text << in.rdbuf();
  if (in.bad()) return MoveAside("cannot be read");

  std::string problem;
  auto parsed = Parse(text.str(), problem);
  if (!parsed) return MoveAside(problem);
  values = std::move(*parsed);
}

void PrefStore::MoveAside(const std::string& problem) {
  namespace fs = std::filesystem;
  values.clear();
  std::error_code ec;
  // One past the highest number kept, so numbers tell the newest even after pruning.
  const std::string prefix = file.filename().string() + ".bad-";
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  unsigned long highest = 0;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    highest = std::max(highest, AsideNumber(it->path().filename().string(), prefix));
  fs::path aside = file;
  aside += ".bad-" + std::to_string(highest + 1);
  if (!ec && highest == std::numeric_limits<unsigned long>::max())
    ec = std::make_error_code(std::errc::file_exists);  // no number left to take
  if (!ec) {
    // Something at that name (made since the scan) is not ours to replace.
    const bool taken = fs::symlink_status(aside, ec).type() != fs::file_type::not_found;
    ec = taken ? std::make_error_code(std::errc::file_exists) : std::error_code{};
  }
  if (!ec) fs::rename(file, aside, ec);
  if (ec) {
    // The damaged file is the only copy of the player's progress: it stays
    // where it is, and nothing is written over it in this session.
    savesOff = "saves are off for this session: the damaged store could not be moved aside (" +
               ec.message() + ")";
    Log::Error("prefs: ", file.string(), ": ", problem, "; could not be moved aside (", ec.message(),
               "); kept in place, starting from defaults, saves are off for this session");
    return;
  }
  Log::Error("prefs: ", file.string(), ": ", problem, "; kept as ", aside.string(),
             "; starting from defaults");
  PruneAside();
}

void PrefStore::PruneAside() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string prefix = file.filename().string() + ".bad-";
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::vector<std::pair<unsigned long, fs::path>> kept;
  // Only regular files are deleted: a folder that was once moved aside keeps
  // whatever is in it, for whoever looks.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code statEc;
    if (it->symlink_status(statEc).type() != fs::file_type::regular) continue;
    if (unsigned long n = AsideNumber(it->path().filename().string(), prefix))
      kept.emplace_back(n, it->path());
  }
  if (kept.size() <= kKeptAside) return;
  std::sort(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (std::size_t i = kKeptAside; i < kept.size(); ++i) {
    fs::remove(kept[i].second, ec);
    if (ec) Log::Error("prefs: cannot delete old ", kept[i].second.string(), ": ", ec.message());
  }
}

// Leaves dirty and unflushed alone, so the writes stay pending. The reason is stored even when its
// log line is suppressed.
bool PrefStore::FailFlush(const std::string& why) {
  saveError = why;
  // A store that cannot be written fails every flush the same way: say it once.
  if (reported.insert(why).second)
    Log::Error("prefs: cannot save ", file.string(), ": ", why, " (kept in memory)");
  return false;
}

void PrefStore::ReportStorageFailure(const std::string& why) {
  // Without this the next Flush would return early. Keys already flushed are not put back in
  // unflushed, so IsDirty can be true while UnflushedKeys is empty.
  dirty = true;
  FailFlush(why);
}

bool PrefStore::Flush() {
  if (file.empty()) {
    dirty = false;
    unflushed.clear();
    return true;
  }
  if (!dirty) return true;

  if (!savesOff.empty()) return FailFlush(savesOff);

  std::string error;
  if (!AtomicFile::Replace(file, Serialize(values), error)) return FailFlush(error);  // stays dirty
  dirty = false;
  unflushed.clear();
  if (!saveError.empty()) Log::Info("prefs: ", file.string(), " saved again");
  saveError.clear();
  reported.clear();
  if (afterFlush) afterFlush();
  return true;
}

}  // namespace engine
