#pragma once
// A ribbon that follows its object and fades over `time` seconds. The game
// switches a trail on and off with the component's enable switch; switching it
// on starts a fresh ribbon.

#include <deque>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class TrailRenderer : public Component {
  ENGINE_COMPONENT(TrailRenderer)
 public:
  float time = 0.6f;   // seconds a point lives
  float width = 0.4f;  // world units at the head
  Color color{1, 1, 1, 0.8f};

  struct Point {
    Vec3 position;
    double born;
  };
  const std::deque<Point>& Points() const { return points; }

  void OnEnable() override;
  void OnDisable() override;
  /// Records the head position and drops points older than `time`.
  void Sample(double now);

  static void Reflect(TypeBuilder<TrailRenderer>& t) { t.FIELD(time).FIELD(width).FIELD(color); }

 private:
  std::deque<Point> points;
};

}  // namespace engine
