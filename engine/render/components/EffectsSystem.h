#pragma once
// Moves the scene's trails and particle bursts on in the frame's animation
// phase. Only live effects are walked.

#include <vector>

#include "engine/core/FrameSystem.h"

namespace engine {

class Engine;
class ParticleBurst;
class TrailRenderer;

class EffectsSystem : public FrameSystem {
 public:
  explicit EffectsSystem(Engine& engine);
  ~EffectsSystem() override;

  void Advance(const Clock& clock) override;

  void Add(TrailRenderer& t) { trails.push_back(&t); }
  void Remove(TrailRenderer& t);
  void Add(ParticleBurst& p) { bursts.push_back(&p); }
  void Remove(ParticleBurst& p);
  const std::vector<TrailRenderer*>& Trails() const { return trails; }
  const std::vector<ParticleBurst*>& Bursts() const { return bursts; }

 private:
  Engine& engine;
  std::vector<TrailRenderer*> trails;
  std::vector<ParticleBurst*> bursts;
};

/// Registers the visual component types with the type registry.
void RegisterRenderComponentTypes();

}  // namespace engine
