#pragma once
// All clips of the game by name. Standard() synthesises the game's set at
// start-up:
//   effects  stack, icecream_drop, toppings_drop, sprinkles_drop, obstacle_hit,
//            lid_cap, button_click, popup, level_clear, money_claim,
//            firework_single, firework_multiple, high_score, achievement
//   loops    menu_music, audience
// Clips are never moved once added, so pointers from Find stay valid for the
// library's lifetime.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Clip.h"

namespace engine {

class ClipLibrary {
 public:
  /// The game's full set of synthesised clips; the same samples on every run.
  static ClipLibrary Standard();

  /// Adds a clip under its name; false (and nothing changes) if the name is taken
  /// or empty.
  bool Add(Clip clip);

  /// The clip of that name, or null.
  const Clip* Find(std::string_view name) const;

  /// Names of all clips, sorted.
  std::vector<std::string> Names() const;

  std::size_t Size() const { return clips_.size(); }

 private:
  std::map<std::string, Clip, std::less<>> clips_;
};

}  // namespace engine
