/*
 * Keeps each named picture behind a shared pointer, so replacing a name leaves earlier holders
 * with the old one.
 */
#include "engine/ui/SpriteLibrary.h"

namespace engine {

SpriteLibrary& SpriteLibrary::Shared() {
  static SpriteLibrary library;
  return library;
}

bool SpriteLibrary::Register(const std::string& name, Picture picture) {
  // Four bytes a pixel: a 2 × 3 picture needs exactly 24, multiplied in size_t to avoid int
  // overflow.
  const size_t expected = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  if (name.empty() || picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != expected) return false;
  sprites[name] = std::make_shared<const Picture>(std::move(picture));
  return true;
}

std::shared_ptr<const Picture> SpriteLibrary::Find(std::string_view name) const {
  const auto it = sprites.find(name);
  return it == sprites.end() ? nullptr : it->second;
}

}  // namespace engine
