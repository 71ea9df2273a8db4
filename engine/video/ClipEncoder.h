#pragma once
// Makes our own clips: a colourful animation (a sliding hue gradient with
// stripes and a bouncing disc, never black, so letterbox bars stand out)
// encoded as H.264 in MP4, moov first. The build makes the default promotion
// clip with it (app/make-clip), and tests make clips of any size with it.
// Falls back to MPEG-4 Part 2 where the H.264 encoder is missing.

#include <filesystem>
#include <string>

namespace engine {

struct ClipShape {
  int width = 320;
  int height = 180;
  int frames = 72;
  int frameRate = 24;
};

class ClipEncoder {
 public:
  /// Writes the clip to `path` (replacing it). False, with the reason in
  /// `error`, if it could not.
  static bool Write(const std::filesystem::path& path, const ClipShape& shape, std::string& error);
  /// The animation's picture `index` as RGBA8 rows top-down.
  static void Draw(const ClipShape& shape, int index, unsigned char* rgba);
};

}  // namespace engine
