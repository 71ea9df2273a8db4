/*
 * Builds a new version of a file under a random temporary name beside its target, then renames it
 * into place. The open descriptor, the temporary path and the committed flag carry the state: the
 * constructor opens, Write appends, ReadAt reads back what was written, and Commit closes and
 * renames. A failed write, sync, close or rename goes through Fail, which drops the temporary
 * file, so later writes return false. The remaining functions recognise and clear leftover
 * temporary files, and read a regular file up to a size limit.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Names taken by chance (or planted) this many times in a row mean something
// keeps filling the folder; give up rather than loop.
constexpr int kNameAttempts = 64;

// The default argument is evaluated at each call, so it picks up errno as it stands there; call it
// before anything that may change errno.
std::string ErrnoText(int e = errno) { return std::error_code(e, std::generic_category()).message(); }

// A bare name such as "prefs.txt" has an empty parent path, which open would reject, so it becomes
// ".".
std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target_) : target(std::move(target_)) {
  std::random_device random;
  // Both ends are inclusive, hence the minus one.
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixChars.size() - 1);
  // Read and write: a download is checked (ReadAt) before it is kept.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i) suffix += kSuffixChars[pick(random)];
    temp = target;
    temp += std::string(kTempMark) + suffix;
    fd = ::open(temp.c_str(), flags, 0644);
    // Only a name already taken is worth another try; other errors would just repeat.
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "create temp file: " + ErrnoText();
    temp.clear();  // whatever is at that name is not ours to remove
  }
}

AtomicFile::~AtomicFile() {
  if (!committed) Discard();
}

bool AtomicFile::Fail(const char* step) {
  // The text is built before Discard, whose close and unlink may overwrite errno.
  error = std::string(step) + ": " + ErrnoText();
  Discard();
  return false;
}

// Can be called repeatedly: the descriptor and path are reset, so a second call does nothing. The
// error text stays for the caller.
void AtomicFile::Discard() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temp.empty() && !committed) ::unlink(temp.c_str());
  temp.clear();
}

bool AtomicFile::Write(std::string_view bytes) {
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("write");
    }
    // write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool AtomicFile::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
  // Subtracting after the offset check cannot wrap, while offset + count could. With size 10 and
  // offset 8, a count of 3 exceeds the 2 left and is refused.
  if (fd < 0 || offset > size || count > size - offset) return false;
  auto* to = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t n = ::pread(fd, to, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit() {
  if (fd < 0) {
    if (error.empty()) error = "commit: nothing open";
    return false;
  }
  if (::fsync(fd) != 0) return Fail("sync");
  const int closing = fd;
  // Cleared before close, so that Fail does not close the same descriptor number twice.
  fd = -1;
  if (::close(closing) != 0) return Fail("close");
  if (::rename(temp.c_str(), target.c_str()) != 0) return Fail("rename");
  // The target is already replaced here, so a folder sync failure below returns false with the new
  // content in place.
  committed = true;
  temp.clear();

  // The rename is only durable once the folder's entry is on disk too.
  const std::filesystem::path folder = FolderOf(target);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    error = "sync directory: " + ErrnoText();
    if (dirFd >= 0) ::close(dirFd);
    return false;
  }
  ::close(dirFd);
  error.clear();
  return true;
}

bool AtomicFile::Replace(const std::filesystem::path& target, std::string_view bytes, std::string& error) {
  AtomicFile file(target);
  const bool ok = file.IsOpen() && file.Write(bytes) && file.Commit();
  if (!ok) error = file.Error();
  return ok;
}

bool AtomicFile::IsTempName(std::string_view name, std::string_view of) {
  if (name.size() < kTempMark.size() + kSuffixLength + 1) return false;
  // For "prefs.txt.tmp-Ab3xYz", 20 characters, the mark is at 20 - 6 - 5 = 9, and the first 9
  // characters are compared with `of`.
  const std::size_t mark = name.size() - kSuffixLength - kTempMark.size();
  if (name.substr(mark, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kSuffixLength))
    if (kSuffixChars.find(c) == std::string_view::npos) return false;
  return of.empty() || name.substr(0, mark) == of;
}

// Temporary files still being written match too, so call this while no writer is open on the
// folder.
std::vector<std::string> AtomicFile::RemoveStaleTemps(const std::filesystem::path& folder, std::string_view of) {
  namespace fs = std::filesystem;
  std::vector<std::string> foreign;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsTempName(name, of)) continue;
    std::error_code statEc;
    // symlink_status looks at the link itself, so a link to a regular file is reported, not
    // deleted.
    if (it->symlink_status(statEc).type() == fs::file_type::regular)
      ::unlink(it->path().c_str());
    else
      foreign.push_back(name);
  }
  return foreign;
}

bool ReadRegularFile(const std::filesystem::path& path, std::string& out, std::string& error,
                     std::size_t maxBytes) {
  out.clear();
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type check then rejects
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + ErrnoText();
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = "cannot read " + path.string() + ": " + ErrnoText();
  } else if (!S_ISREG(st.st_mode)) {
    error = path.string() + " is not a regular file";
    ok = false;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
    ok = false;
  }
  char buffer[1 << 14];
  // The limit is checked again while reading, since the file may grow after fstat.
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path.string() + ": " + ErrnoText();
      ok = false;
    } else if (n == 0) {
      break;
    } else if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
      ok = false;
    } else {
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

}  // namespace engine
