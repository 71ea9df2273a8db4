/*
 * Keeps a queue of timed positions, oldest first: enabling and disabling empty it, while Sample
 * adds at the back and expires from the front.
 */
#include "engine/render/components/TrailRenderer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/components/EffectsSystem.h"

namespace engine {

void TrailRenderer::OnEnable() {
  points.clear();
  if (auto* fx = GetEngine().Find<EffectsSystem>()) fx->Add(*this);
}

void TrailRenderer::OnDisable() {
  points.clear();
  if (auto* fx = GetEngine().Find<EffectsSystem>()) fx->Remove(*this);
}

void TrailRenderer::Sample(double now) {
  Vec3 head = GetTransform().Position();
  // A head within 0.05 units of the newest point only refreshes its time, so a resting object's
  // last point stays alive.
  if (points.empty() || Distance(points.back().position, head) > 0.05f) points.push_back({head, now});
  else points.back().born = now;
  while (!points.empty() && now - points.front().born > time) points.pop_front();
}

}  // namespace engine
