#pragma once
// The files of the promotion cache under the data directory, and the only
// code that touches them. Everything stays inside the cache's own folders:
//
// - The Resources folder and its Icons and Videos folders are used only when
//   they are real folders. A link in the place of one (or a file) is foreign:
//   named in the log once and left alone, never followed, so nothing is read,
//   written or deleted through it; the cache is simply off there.
// - Files are written through engine/core/AtomicFile: a fresh temporary name
//   created exclusively and never through a link, synced, renamed into place,
//   the folder synced.
// - A file counts as cached, and is read, only when it is a regular file (a
//   link in its place is not one, and is never opened).
// - The sweep of stale files deletes regular files only; links, folders and
//   files of other kinds are left where they are.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AtomicFile;
}

namespace game {

class PromoCache {
 public:
  /// A cache under `resources` ("<data>/Resources"); empty: no cache, every
  /// operation does nothing and fails.
  explicit PromoCache(std::string resources = {});

  /// Makes `folder` (the Resources folder or one just inside it) when it is
  /// missing; false, logged once, when it or Resources is not a folder of ours.
  bool PrepareFolder(const std::string& folder);
  /// Whether `path` is a cached file: a regular file in a folder of ours.
  bool Has(const std::string& path) const;
  /// Reads a cached file of at most `maxBytes`; false with `error` set.
  bool Read(const std::string& path, std::string& out, std::string& error, std::size_t maxBytes) const;
  /// Stores `bytes` as `path`; false with `error` set.
  bool Write(const std::string& path, std::string_view bytes, std::string& error);
  /// A new version of `path` to write piece by piece and commit; null with
  /// `error` set when its folder is not ours or the file cannot be made.
  std::unique_ptr<engine::AtomicFile> StartWrite(const std::string& path, std::string& error);
  /// Deletes the regular files in `folder` ending in `extension` whose paths
  /// `keep` does not hold.
  void DeleteUnlisted(const std::string& folder, const std::string& extension,
                      const std::vector<std::string>& keep);
  /// Deletes the temporary files an interrupted run left in the cache's
  /// folders (before this run starts any download of its own).
  void RemoveStaleTemps();

 private:
  /// Why `folder` is not one of ours; empty when it is.
  std::string FolderProblem(const std::string& folder) const;
  /// FolderProblem of the folder that holds `path`, logged once.
  bool InOwnFolder(const std::string& path, std::string* error = nullptr) const;

  std::string resources;
  mutable std::set<std::string> reported;  // foreign folders already named in the log
};

}  // namespace game
