#pragma once
// Files the game writes for itself (the preference store, the promotion cache)
// are replaced whole, never edited in place, and never written through a link.
//
// What a caller may rely on:
// - A new version is written to a temporary file of a unique name in the
//   target's own folder ("<name>.tmp-XXXXXX"), created with
//   O_CREAT | O_EXCL | O_NOFOLLOW: nothing already there, a planted symbolic
//   or hard link included, is ever opened, so no other file is written.
// - Commit() syncs the file, renames it over the target and syncs the folder,
//   so a crash at any moment leaves either the old or the new file, never a
//   torn one. The rename replaces a link at the target's name (it never
//   follows it) and fails on a folder there.
// - Whatever is not committed (an error, Discard(), the object going away)
//   removes its temporary file and leaves the target as it was.
// - Every failure says which step failed and why ("create temp file:
//   Permission denied"), for the caller's log and its save error.
// - The target's folder is taken as the caller names it: a caller whose
//   folders must not be links checks them first (the promotion cache does).
// - A temporary file a crash left behind is only ever removed by
//   RemoveStaleTemps, which deletes regular files of that naming and nothing
//   else.
//
// Main thread only (one writer per target).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AtomicFile {
 public:
  /// Starts a new version of `target`; check IsOpen().
  explicit AtomicFile(std::filesystem::path target);
  /// Removes the temporary file unless committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  /// True while the temporary file is open for writing.
  bool IsOpen() const { return fd >= 0; }
  /// Appends `bytes`; false (and the file discarded) when they could not be written.
  bool Write(std::string_view bytes);
  /// Bytes written so far.
  std::uint64_t Size() const { return size; }
  /// Reads `count` bytes at `offset` of what was written; false past its end.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t count) const;
  /// Makes the written bytes the target (see above); false with Error() set.
  bool Commit();
  /// Throws the new version away; the target stays as it was.
  void Discard();
  /// Why the last step failed; empty when none did.
  const std::string& Error() const { return error; }
  const std::filesystem::path& Target() const { return target; }

  /// The whole of `bytes` as the new `target`; false with `error` set.
  static bool Replace(const std::filesystem::path& target, std::string_view bytes, std::string& error);

  /// True when `fileName` is a temporary name of this class, for `of` when
  /// given ("prefs.txt"), else for any target.
  static bool IsTempName(std::string_view fileName, std::string_view of = {});
  /// Deletes the temporary files a crash left in `folder` (of `of` when
  /// given). Only regular files are deleted; the names of anything else of
  /// that naming (a folder, a link) are returned, left alone.
  static std::vector<std::string> RemoveStaleTemps(const std::filesystem::path& folder,
                                                   std::string_view of = {});

 private:
  bool Fail(const char* step);

  std::filesystem::path target;
  std::filesystem::path temp;
  int fd = -1;
  std::uint64_t size = 0;
  bool committed = false;
  std::string error;
};

/// Reads the regular file at `path` into `out`, never through a link (the last
/// name is opened with O_NOFOLLOW) and never more than `maxBytes`; false with
/// `error` set otherwise.
bool ReadRegularFile(const std::filesystem::path& path, std::string& out, std::string& error,
                     std::size_t maxBytes);

}  // namespace engine
