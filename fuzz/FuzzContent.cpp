// Fuzzes the content loader and validator: the input is written as a level, a
// template, a material and the game scene of a content folder of its own, and
// the whole folder is validated the way both apps do before they start. Any
// input must end in a list of errors or none, never in a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("sundae-fuzz-content-" + std::to_string(getpid()));
    for (const char* sub : {"levels", "templates", "materials", "scenes"}) fs::create_directories(d / sub);
    return d;
  }();
  return dir;
}

void Write(const fs::path& p, const uint8_t* data, size_t size) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                              static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetSink([](engine::LogLevel, const std::string&) {});
  game::RegisterGameTypes();
  game::RegisterGameAssets();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = Folder();
  Write(dir / "levels/Level1.json", data, size);
  Write(dir / "templates/Fuzz.json", data, size);
  Write(dir / "materials/Fuzz.json", data, size);
  Write(dir / "scenes/1.json", data, size);
  engine::ContentLibrary library({dir});
  library.Validate();
  library.FindMaterial("Fuzz");
  return 0;
}
