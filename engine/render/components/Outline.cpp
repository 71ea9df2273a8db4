/*
 * Links an outline and its mesh renderers from both sides: the outline lists those it was applied
 * to, and a renderer's own `outline` decides which one holds it.
 */
#include "engine/render/components/Outline.h"

#include "engine/core/GameObject.h"
#include "engine/render/components/MeshRenderer.h"

namespace engine {

void Outline::Reflect(TypeBuilder<Outline>& t) {
  t.FIELD(color).FIELD(width);
  t.Readout("mode", FieldKind::String, [](const Outline& o) -> FieldValue {
    return std::string(o.mode == Mode::OutlineVisible ? "OutlineVisible" : "OutlineAll");
  });
}

void Outline::ApplyToRenderers() {
  // Emptying the list first keeps a repeated call from listing a renderer twice.
  RemoveFromRenderers();
  for (MeshRenderer* r : GetGameObject().GetComponentsInChildren<MeshRenderer>(true)) {
    r->outline = this;
    renderers.emplace_back(r);
  }
}

void Outline::RemoveFromRenderers() {
  // A renderer that a later outline took over is still listed here, but its link must stay.
  for (const Ref<MeshRenderer>& ref : renderers)
    if (MeshRenderer* r = ref.Get(); r && r->outline.Get() == this) r->outline.Reset();
  renderers.clear();
}

std::vector<MeshRenderer*> Outline::Renderers() const {
  std::vector<MeshRenderer*> out;
  // Entries can be stale: destroyed renderers and those another outline took are skipped.
  for (const Ref<MeshRenderer>& ref : renderers)
    if (MeshRenderer* r = ref.Get(); r && !r->IsDestroyed() && r->outline.Get() == this) out.push_back(r);
  return out;
}

}  // namespace engine
