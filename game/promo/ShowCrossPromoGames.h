#pragma once
// A more-games panel: one icon button per game of the promotion catalogue,
// each opening the game's store page, plus the game's quit action. Every time
// the panel becomes active it removes the buttons of the previous opening (at
// the end of that frame) and asks the catalogue object to build them again,
// which downloads a fresh catalogue when there is network. The panel object is
// tagged "gameover" or "gamequit"; a panel with neither tag gets no buttons.
//
// The button template has the icon image as its first child, the game name's
// text as its second and a Button on its root; its root is tagged "prototype",
// so the copies are what DestroyAll removes. Being a template, it is never on
// screen itself.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class GameObject;
}

namespace game {

class ShowCrossPromoGames : public engine::Component {
  ENGINE_COMPONENT(ShowCrossPromoGames)
 public:
  engine::TemplateRef PrototypeButton;
  engine::Ref<engine::GameObject> PrototypeContent;
  engine::Ref<engine::GameObject> PrototypeLoading;

  void OnEnable() override;

  /// One opening: waits for the end of the frame, then rebuilds the buttons.
  engine::Routine LoadCrossPromotion();
  /// Ends the app through the catalogue object; nothing without one.
  void QuitApplication();

  static void Reflect(engine::TypeBuilder<ShowCrossPromoGames>& t);
};

}  // namespace game
