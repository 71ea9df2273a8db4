// libFuzzer target: the catalogue parser and the entry and file-name rules it
// feeds, on any bytes a host could send. A crash, sanitizer report or broken
// rule (a name accepted that could leave its folder) stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "game/promo/Catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace game::Catalogue;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json doc;
  std::string error;
  if (!Parse(text, doc, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Every entry is either used or named as passed over.
  const std::vector<std::string> faults = Faults(doc);
  if (faults.empty() && doc.is_object() && doc.contains(kGameDetails) &&
      GameEntries(doc).size() != doc[kGameDetails].size())
    std::abort();
  for (const GameEntry& g : GameEntries(doc))
    if (IsSafeFileName(g.imageName) && (g.imageName.find('/') != std::string::npos || g.imageName == ".."))
      std::abort();
  for (const VideoEntry& v : VideoEntries(doc))
    if (IsSafeFileName(v.videoName) && v.videoName.find('\0') != std::string::npos) std::abort();
  return 0;
}
