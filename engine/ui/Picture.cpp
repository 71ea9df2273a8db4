/*
 * Converts between encoded image bytes and RGBA8 pixels through stb, reporting failure by an empty
 * result.
 */
#include "engine/ui/Picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {
// The usual default quality of JPEG encoders (stb takes 1..100).
constexpr int kJpegQuality = 75;
}

std::optional<Picture> Picture::Decode(std::string_view bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Picture> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // stb takes the length as an int, so larger inputs are refused before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("no image data");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // The header first: a hostile size is refused before anything is allocated.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return fail(stbi_failure_reason());
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    return fail("image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large");
  // Asking for 4 channels makes stb expand every format to RGBA; channels still receives the
  // file's own count.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) return fail(stbi_failure_reason());
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  // stb owns its buffer, so it is freed once the pixels are copied.
  stbi_image_free(pixels);
  return p;
}

std::string Picture::EncodeJpeg() const {
  std::string out;
  // The encoder reads width * height * 4 bytes, so a mismatched buffer must not reach it. JPEG
  // stores no alpha.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return out;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // Drops any bytes already appended before a failure.
  if (!stbi_write_jpg_to_func(append, &out, width, height, 4, rgba.data(), kJpegQuality)) out.clear();
  return out;
}

}  // namespace engine
