#pragma once
// A picture made at run time (a downloaded icon) that an Image can show in
// place of a flat rect. Pixels are RGBA8, rows top-down as decoders give them.
// Shared and immutable once made: the renderer uploads each picture once and
// frees its texture when no Image shows it any more.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Picture {
  /// Pictures larger than this on either side are refused when decoding.
  static constexpr int kMaxSide = 4096;

  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  /// Decodes PNG, JPEG, BMP, GIF or TGA bytes; nullopt (and `error` set) for
  /// anything that does not decode or is too large.
  static std::optional<Picture> Decode(std::string_view bytes, std::string* error = nullptr);
  /// JPEG bytes at the encoder's default quality; empty on failure.
  std::string EncodeJpeg() const;
};

}  // namespace engine
