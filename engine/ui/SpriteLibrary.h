#pragma once
// Named pictures that an Image shows through its `sprite` field, for art a
// game makes in code (icons drawn from shapes) rather than downloads. A game
// registers its sprites once at start-up; an Image whose `sprite` names one
// draws it stretched over its rect and tinted by its colour, as it would a
// downloaded picture. "circle" and "rounded" are the renderer's own shapes and
// are never looked up here. One library per process: sprites are immutable
// once registered, so nothing needs resetting between engines or tests.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/Picture.h"

namespace engine {

class SpriteLibrary {
 public:
  /// The process's library.
  static SpriteLibrary& Shared();

  /// Adds or replaces a sprite; an empty picture is refused (false).
  bool Register(const std::string& name, Picture picture);
  /// The sprite of that name, or null.
  std::shared_ptr<const Picture> Find(std::string_view name) const;

 private:
  std::map<std::string, std::shared_ptr<const Picture>, std::less<>> sprites;
};

}  // namespace engine
