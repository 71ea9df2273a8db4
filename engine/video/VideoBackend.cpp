#include "engine/video/VideoBackend.h"

#include <system_error>

namespace engine {

std::filesystem::path VideoBackend::ClipPath(const std::string& name) const {
  // A clip name is a file name, never a path: it cannot reach outside the folders.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
      name == "..")
    return {};
  for (const auto& folder : clipFolders) {
    std::error_code ec;
    std::filesystem::path file = folder / (name + kClipExtension);
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

}  // namespace engine
