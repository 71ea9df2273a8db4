#pragma once
// The scene's render settings: which sky material is drawn behind everything.
// One per scene; the live one is published in `Active`.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class RenderSettings : public Component {
  ENGINE_COMPONENT(RenderSettings)
 public:
  static inline Ref<RenderSettings> Active;

  /// Material path under content/materials ("skybox_materials/pink_1").
  std::string skybox;

  void OnEnable() override { Active = this; }
  void OnDisable() override {
    if (Active.Get() == this) Active.Reset();
  }

  static void Reflect(TypeBuilder<RenderSettings>& t) { t.FIELD(skybox).NamesContent("materials").Instance(&Active); }
};

}  // namespace engine
