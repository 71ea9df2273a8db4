#pragma once
// A burst of particles (confetti, sparks) that plays once when its object
// becomes active and ends by itself; the object stays, empty, afterwards. The
// particles leave from the object's position at the first animation step after
// it became active.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class ParticleBurst : public Component {
  ENGINE_COMPONENT(ParticleBurst)
 public:
  int count = 60;
  float lifetime = 2.5f;
  float speed = 6.f;
  float size = 0.15f;
  float gravity = 4.f;
  /// Spread of launch directions around straight up, in degrees.
  float spread = 45.f;
  /// Colours picked at random for each particle.
  std::vector<Color> palette{{1, 0.3f, 0.4f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.8f, 1, 1},
                             {0.5f, 1, 0.4f, 1}, {0.9f, 0.5f, 1, 1}};

  struct Particle {
    Vec3 position, velocity;
    Color color;
    float age;
  };
  const std::vector<Particle>& Particles() const { return particles; }
  bool Finished() const { return emitted && particles.empty(); }

  void OnEnable() override;
  void OnDisable() override;
  void Step(float dt);

  static void Reflect(TypeBuilder<ParticleBurst>& t) {
    t.FIELD(count).FIELD(lifetime).FIELD(speed).FIELD(size).FIELD(gravity).FIELD(spread);
  }

 private:
  void Emit();
  std::vector<Particle> particles;
  bool emitted = false;
};

}  // namespace engine
