#pragma once
// The preference store: 32-bit signed integers under case-sensitive text keys,
// kept in one file in the data directory.
//
// Writes land in memory at once and are visible to every later read. Flush()
// writes the whole set to a new file next to the old one, syncs it and renames
// it over the old one, then syncs the directory, so a crash at any moment leaves
// either the old or the new file, never a torn one. The destructor flushes
// unsaved writes, which is how a normal shutdown keeps writes the game never
// flushed itself.
//
// File layout (text, one record per line):
//   sundae-prefs 1
//   <key> TAB <value>          (keys sorted; tab, newline, CR, backslash escaped)
//   end <count> <checksum>     (FNV-1a 64 of every byte before this line, hex)
// A file that does not parse, or whose terminator is missing or does not match,
// is moved aside as "<name>.bad-<n>", the log names it and the problem, and the
// store starts empty: the game goes on from its defaults and loses nothing that
// someone could still recover by hand. Only the three newest kept-aside files
// stay, so a store that keeps breaking cannot fill the data folder.
//
// Files are written through engine/core/AtomicFile: a temporary file of a
// fresh name, created exclusively and never through a link, so nothing
// planted in its place is written through or blocks a save. Temporary files a
// crash left are deleted at load when they are regular files; anything else
// at such a name is left alone and named in the log. Pruning deletes only
// regular kept-aside files.
//
// A damaged file that cannot be moved aside (the next name is taken, the
// folder refuses) stays where it is and is never written over: the store
// plays from defaults in memory and every flush of this session fails with
// SaveError() saying that saves are off.
//
// A flush that fails keeps every write in memory and pending; each kind of
// failure is logged once until a flush succeeds again, and SaveError() says
// why the store is not on disk, for the apps to show.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PrefStore {
 public:
  /// A store that lives in memory only (tests, tools); Flush() succeeds and writes nothing.
  PrefStore();
  /// A store backed by `file`, loaded now. A missing file is a fresh install (empty store).
  explicit PrefStore(std::filesystem::path file);
  /// Flushes unsaved writes (a normal shutdown keeps them).
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  /// True when a value was ever written under `key`.
  bool HasKey(std::string_view key) const;
  /// The value under `key`; an absent key reads as 0.
  std::int32_t GetInt(std::string_view key) const;
  /// Writes `value` under `key`; visible at once, durable after the next Flush().
  void SetInt(std::string_view key, std::int32_t value);
  /// Makes every write durable. Returns false (and logs, keeping the writes in
  /// memory and pending) when the file could not be written.
  bool Flush();

  /// All keys, sorted, for dumps.
  std::vector<std::string> Keys() const;
  /// True while some write has not been flushed.
  bool IsDirty() const { return dirty; }
  /// The keys written since the last successful flush, sorted.
  std::vector<std::string> UnflushedKeys() const;
  /// Why the last flush failed ("create temp file: Permission denied"); empty
  /// when the last flush succeeded or none was tried.
  const std::string& SaveError() const { return saveError; }
  /// Called after every flush that wrote the file: storage that keeps files
  /// only once told to (the browser's) copies them out here.
  void SetAfterFlush(std::function<void()> hook) { afterFlush = std::move(hook); }
  /// The storage under the file could not keep the last flush (reported later,
  /// from outside): SaveError() says so, logged once, and the store is dirty
  /// again so the next flush tries again.
  void ReportStorageFailure(const std::string& why);
  /// The backing file; empty for an in-memory store.
  const std::filesystem::path& File() const { return file; }

  /// The file text for `values` (exposed for tests that craft files).
  static std::string Serialize(const std::map<std::string, std::int32_t, std::less<>>& values);
  /// Parses file text; on failure returns nothing and sets `problem`.
  static std::optional<std::map<std::string, std::int32_t, std::less<>>> Parse(
      std::string_view text, std::string& problem);

 private:
  void Load();
  void MoveAside(const std::string& problem);
  /// Deletes kept-aside files beyond the newest kKeptAside.
  void PruneAside();
  bool FailFlush(const std::string& why);

  std::filesystem::path file;
  std::map<std::string, std::int32_t, std::less<>> values;
  bool dirty = false;
  std::set<std::string, std::less<>> unflushed;  // keys written since the last flush
  std::string saveError;
  std::string savesOff;  // why flushes are refused for this session; empty while allowed
  std::function<void()> afterFlush;
  std::set<std::string> reported;  // failure kinds logged since the last good flush
};

}  // namespace engine
