#pragma once
// Game time. The frame is driven with a real elapsed time; scaled time follows
// it times the time scale, so pausing (scale 0) stops game time, fixed steps and
// delayed calls while real-time waits go on. Game code reads time only here.

namespace engine {

struct Clock {
  static constexpr float kFixedDeltaTime = 0.02f;
  /// Longest stretch of game time one frame may simulate; a long stall drops time
  /// instead of running a burst of catch-up steps.
  static constexpr float kMaxFrameTime = 0.333f;

  float timeScale = 1.f;
  float fixedDeltaTime = kFixedDeltaTime;
  /// Frames per second the platform paces to; -1 means as fast as it can.
  int targetFrameRate = -1;

  // Read-only for game code; written by the frame.
  double time = 0;               // scaled seconds since start
  float deltaTime = 0;           // scaled length of this frame (the fixed step inside fixed steps)
  double unscaledTime = 0;       // unscaled seconds since start
  float unscaledDeltaTime = 0;
  double realtimeSinceStartup = 0;
  double fixedTime = 0;          // scaled time of the last fixed step
  long frameCount = 0;
  long fixedStepCount = 0;
  bool inFixedStep = false;
};

}  // namespace engine
