#pragma once
// A coloured outline drawn around the mesh renderers under its object. It
// outlines the renderers it was applied to: those present when it was attached,
// plus those found by a later ApplyToRenderers (a decoration added since).
// Switching the component off hides the outline; RemoveFromRenderers detaches
// it from every renderer, and destroying the component does the same.
//
// Headless nothing is drawn, but the state (mode, colour, width, the renderers
// outlined) reads back the same, so tests see what the player would.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class MeshRenderer;

class Outline : public Component {
  ENGINE_COMPONENT(Outline)
 public:
  enum class Mode {
    OutlineAll,      // also shows through whatever hides the object
    OutlineVisible,  // only around the parts of the object that can be seen
  };

  Mode mode = Mode::OutlineAll;
  Color color{1, 1, 1, 1};
  /// Line width in pixels of a 1080 × 1920 screen; other screens scale it.
  float width = 2;

  /// Outlines every mesh renderer under the object now, inactive ones included.
  void ApplyToRenderers();
  /// Takes the outline off every renderer it was applied to.
  void RemoveFromRenderers();
  /// The renderers outlined now.
  std::vector<MeshRenderer*> Renderers() const;

  void Awake() override { ApplyToRenderers(); }
  void OnDestroy() override { RemoveFromRenderers(); }

  static void Reflect(TypeBuilder<Outline>& t);

 private:
  std::vector<Ref<MeshRenderer>> renderers;
};

}  // namespace engine
