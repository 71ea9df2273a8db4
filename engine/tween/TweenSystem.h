#pragma once
// Scale tweens: grow or shrink an object to a target scale over a time, or punch
// its scale (a springy wobble that ends exactly where it began). Tweens advance
// in the frame's animation phase by scaled time, so a paused game (time scale 0)
// freezes them. A tween holds a Ref to its object and stops when the object is
// destroyed. It also stops when something else sets the scale meanwhile (the
// direct write wins). Starting a tween on a transform first finishes the
// scale tween running there: a punch puts back the scale it started from, a
// scale-to jumps to its target, so repeated punches never drift.
// The engine finds it with engine.Find<TweenSystem>().

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/core/IdMap.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

class TweenSystem final : public FrameSystem {
 public:
  /// Joins the engine's frame (animation phase) and registers itself for Find.
  explicit TweenSystem(Engine& engine);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;

  /// Moves the local scale from where it is now to `target` over `duration`
  /// seconds, easing out; ends exactly at `target`. A duration ≤ 0 sets it at once.
  void ScaleTo(Transform& transform, Vec3 target, float duration);
  /// Wobbles the local scale around where it is now: a damped oscillation of
  /// `punch` in size, `vibrato` swings over `duration` seconds, that swings back
  /// past the start by `elasticity` (0..1) of each swing, and ends exactly at the
  /// starting scale.
  void PunchScale(Transform& transform, Vec3 punch, float duration, int vibrato = 10,
                  float elasticity = 1.f);

  /// Stops the transform's scale tween; with `complete`, first puts it at its end.
  void Kill(Transform& transform, bool complete = false);
  /// A scale tween is running on the transform.
  bool IsTweening(const Transform& transform) const;
  /// Running tweens.
  size_t Count() const { return running.Size(); }

  void Advance(const Clock& clock) override;

 private:
  // A punch's swing at a time: what its sine and damping come to. The
  // punches started in one frame (a stack's cones, each passing a machine)
  // ask for the same swings all the way, so each swing is worked out once a
  // frame and looked up by the rest: the same arithmetic on the same
  // numbers, so the same bits.
  class Swings {
   public:
    float At(float time, float duration, int vibrato, float elasticity);

   private:
    struct Entry {
      uint32_t time = 0, duration = 0, elasticity = 0;  // bit patterns
      int vibrato = 0;                                  // 0: empty (a punch has at least 1)
      float swing = 0;
    };
    static float Work(Entry& entry, float time, float duration, int vibrato, float elasticity);
    std::array<Entry, 256> entries{};
  };

  struct Tween {
    enum class Kind { ScaleTo, Punch };
    Kind kind = Kind::ScaleTo;
    Ref<GameObject> target;
    GameObject* object = nullptr;  // target's address, only to fetch it ahead (it may be gone)
    Vec3 from, to;  // ScaleTo: start and target; Punch: start scale and punch
    float duration = 0;
    float elapsed = 0;
    int vibrato = 10;
    float elasticity = 1;
    Vec3 written;  // the scale this tween wrote last
    uint64_t key = 0;   // its target's handle (see KeyOf)
    bool done = false;  // stopped; dropped at the next Advance
    Vec3 ValueAt(float time, Swings& swings) const;
    Vec3 EndValue() const { return kind == Kind::ScaleTo ? to : from; }
  };

  /// Adds a tween; the caller has finished the one running on the transform.
  void Start(Transform& transform, Tween tween);
  // Drops finished tweens, keeping the order; the first `inOrder` were in key
  // order. `renumberAll`: every index in `running` is out of date.
  void Pack(size_t inOrder, bool renumberAll);

  static uint64_t KeyOf(const GameObject& go);
  Engine& engine;
  std::vector<Tween> tweens;
  size_t ordered = 0;        // tweens[0, ordered) are in key order; later ones started since
  std::vector<Tween> spare;  // the merge's output, kept to reuse its memory
  // The running tween of each target, by index: a stack of cones punched on
  // every decoration starts and stops thousands, and each start looks here.
  IdMap<uint64_t, uint32_t> running;
  Swings swings;
};

}  // namespace engine
