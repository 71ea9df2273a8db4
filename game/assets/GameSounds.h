#pragma once
// The game's sounds, synthesised from recipes; the same samples on every run.
//   effects  stack, icecream_drop, toppings_drop, sprinkles_drop, obstacle_hit,
//            lid_cap, button_click, popup, level_clear, money_claim,
//            firework_single, firework_multiple, high_score, achievement
//   loops    menu_music (an 8-bar tune), audience (a murmuring crowd)

namespace engine {
class ClipLibrary;
}

namespace game {

/// Adds the sounds above to `clips`, each made the first time it is asked for.
/// A name `clips` holds already keeps its clip.
void AddGameSounds(engine::ClipLibrary& clips);

}  // namespace game
