#pragma once
// The start of a replay: what a run needs, besides its input, to come out the
// same. A replay is a driver script; these settings are its first lines,
// comments that a script run skips and a replay run reads:
//
//   # replay version 1
//   # replay content 5c0f9e1d2a3b4c5d    the content files' identity (ContentIdentity)
//   # replay scene 0                     the scene it started in
//   # replay screen 540x960              drawable pixels
//   # replay seed 7                      only when one was given
//   # replay network on
//   # replay show-fps off
//   # replay http refused                requests failed at once while recording
//   # replay ads scripted                the ad network did only what the script said
//   # replay saved High_Score 12         the saved state at the start, one key a line
//                                        (the value is the last word: keys may hold spaces)
//   # replay digest-every 60
//
// A file is a replay when one of its lines is "# replay version N".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Runtime;
}

namespace app {

struct ReplaySettings {
  static constexpr int kVersion = 1;

  std::string content;
  int scene = 0;
  int screenWidth = 1080, screenHeight = 1920;
  std::optional<unsigned> seed;
  bool network = true;
  bool showFps = false;
  std::vector<std::pair<std::string, std::int32_t>> saved;
  int digestEvery = 60;

  /// The header lines, each ending in a newline; `madeBy` names the app.
  std::string Header(const std::string& madeBy) const;
  /// Reads the header of `file`. Nothing (and no error) when the file is no
  /// replay; nothing and an error text ("FILE:LINE: ...") when it cannot be read
  /// or a header line is bad.
  static std::optional<ReplaySettings> Read(const std::filesystem::path& file, std::string& error);
};

/// What the content folders hold, as one hash: every file that wins over the
/// folders before it, by its path and its bytes. Media under video/ do not
/// count (the browser build brings its clip along with the content).
std::string ContentIdentity(const std::vector<std::filesystem::path>& roots);

/// What a recording and its replay share before the first scene: HTTP
/// refuses every request (its answers come from outside the inputs).
void RefuseHttp(engine::Runtime& runtime);

}  // namespace app
