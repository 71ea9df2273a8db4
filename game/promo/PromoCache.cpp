/*
 * Carries out the cache's file operations, confined to one Resources folder and the folders
 * directly inside it. FolderProblem is the rule, and InOwnFolder turns it into a yes or no with
 * logging; reads, writes and deletions pass one of them first. The check looks at the disk anew on
 * each call, so a folder replaced during the run is noticed. Writing does not create folders, so
 * PrepareFolder has to come before the first write.
 */
#include "game/promo/PromoCache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace game {

namespace fs = std::filesystem;
using engine::Log;

namespace {

// The folder a cache path names, without a trailing slash.
fs::path FolderPath(const std::string& folder) {
  // Works on the text alone and follows no links. "/d/Resources/Icons/" normalizes with its slash
  // and so has no file name; parent_path then drops the slash, which the parent comparison in
  // FolderProblem needs.
  fs::path p = fs::path(folder).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

fs::path FolderOfFile(const std::string& path) { return fs::path(path).lexically_normal().parent_path(); }

std::string Describe(fs::file_type type) {
  switch (type) {
    case fs::file_type::not_found:
      // InOwnFolder searches for this wording to keep a missing folder out of the log, so change
      // both together.
      return "is missing";
    case fs::file_type::symlink:
      return "is a link";
    default:
      return "is not a folder";
  }
}

}  // namespace

PromoCache::PromoCache(std::string resources_) : resources(std::move(resources_)) {}

std::string PromoCache::FolderProblem(const std::string& folder) const {
  if (resources.empty()) return "no cache";
  const fs::path root = FolderPath(resources);
  const fs::path dir = FolderPath(folder);
  // Accepts the root or its direct children: "/d/Resources/Icons" passes, "/d/Resources/Icons/a"
  // does not.
  if (dir != root && dir.parent_path() != root) return dir.string() + " is outside the cache";
  std::error_code ec;
  // The root comes first, so a link in its place is found before anything beneath it is examined.
  // A status that cannot be read is not a directory either and is refused.
  for (const fs::path& p : {root, dir}) {
    const fs::file_type type = fs::symlink_status(p, ec).type();
    if (type != fs::file_type::directory) return p.string() + " " + Describe(type);
  }
  return {};
}

bool PromoCache::InOwnFolder(const std::string& path, std::string* error) const {
  const std::string problem = FolderProblem(FolderOfFile(path).string());
  if (problem.empty()) return true;
  // The caller gets the reason on each failure, while the log names a given problem once.
  if (error) *error = problem;
  // A missing folder is only a cache not made yet; anything else is not ours.
  if (problem.find(" is missing") == std::string::npos && reported.insert(problem).second)
    Log::Warning("promotion cache: ", problem, ", left alone (no cache there)");
  return false;
}

bool PromoCache::PrepareFolder(const std::string& folder) {
  if (resources.empty()) return false;
  const fs::path root = FolderPath(resources);
  const fs::path dir = FolderPath(folder);
  std::error_code ec;
  for (const fs::path& p : {root, dir}) {
    // mkdir never follows a link at its own name; and nothing is made inside
    // a Resources that is not a folder of ours (the check below names it).
    fs::file_type type = fs::symlink_status(p, ec).type();
    if (type == fs::file_type::not_found) {
      // Makes a single level, so the data directory itself must already exist.
      fs::create_directory(p, ec);
      if (ec) {
        Log::Info("cannot create ", p.string(), ": ", ec.message());
        return false;
      }
      type = fs::file_type::directory;
    }
    if (type != fs::file_type::directory || p == dir) break;
  }
  // "x" is a placeholder that is never created: InOwnFolder takes a file path and checks the
  // folder holding it.
  return InOwnFolder((dir / "x").string());
}

bool PromoCache::Has(const std::string& path) const {
  if (path.empty() || !InOwnFolder(path)) return false;
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

bool PromoCache::Read(const std::string& path, std::string& out, std::string& error, std::size_t maxBytes) const {
  if (!InOwnFolder(path, &error)) return false;
  return engine::ReadRegularFile(path, out, error, maxBytes);
}

bool PromoCache::Write(const std::string& path, std::string_view bytes, std::string& error) {
  std::unique_ptr<engine::AtomicFile> file = StartWrite(path, error);
  if (!file) return false;
  // Commit is reached only when the whole write succeeded; otherwise the earlier version of `path`
  // stays.
  if (!file->Write(bytes) || !file->Commit()) {
    error = path + ": " + file->Error();
    return false;
  }
  return true;
}

std::unique_ptr<engine::AtomicFile> PromoCache::StartWrite(const std::string& path, std::string& error) {
  if (!InOwnFolder(path, &error)) return nullptr;
  auto file = std::make_unique<engine::AtomicFile>(path);
  if (!file->IsOpen()) {
    error = path + ": " + file->Error();
    return nullptr;
  }
  // Handed over open and uncommitted: nothing appears at `path` until the caller commits.
  return file;
}

void PromoCache::DeleteUnlisted(const std::string& folder, const std::string& extension,
                                const std::vector<std::string>& keep) {
  if (folder.empty() || !InOwnFolder((FolderPath(folder) / "x").string())) return;
  std::error_code ec;
  // Gathered first and deleted afterwards, so the folder does not change while it is being walked.
  std::vector<fs::path> stale;
  for (auto it = fs::directory_iterator(FolderPath(folder), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the extension, so a file called just ".jpg" is skipped; a
    // nonzero compare means another ending.
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
      continue;
    std::error_code statEc;
    if (it->symlink_status(statEc).type() != fs::file_type::regular) continue;  // not a file of ours
    // Joined as plain text to match the entries of `keep`, so `folder` must end in a slash exactly
    // as theirs do. Without it, "Icons" and "a.jpg" give "Iconsa.jpg", which matches nothing, and
    // the file would be deleted.
    const std::string path = folder + name;
    if (std::find(keep.begin(), keep.end(), path) == keep.end()) stale.push_back(it->path());
  }
  for (const fs::path& path : stale) {
    fs::remove(path, ec);
    if (ec) Log::Info("cannot delete ", path.string(), ": ", ec.message());
  }
}

void PromoCache::RemoveStaleTemps() {
  if (resources.empty()) return;
  const fs::path root = FolderPath(resources);
  for (const fs::path& dir : {root, root / "Icons", root / "Videos"}) {
    // Asks FolderProblem directly, so a folder that is missing or foreign is passed over here
    // without a log line.
    if (!FolderProblem(dir.string()).empty()) continue;
    for (const std::string& name : engine::AtomicFile::RemoveStaleTemps(dir))
      Log::Info("promotion cache: ", (dir / name).string(), " is not a file of ours (left alone)");
  }
}

}  // namespace game
