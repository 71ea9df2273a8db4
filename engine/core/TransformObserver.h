#pragma once
// Told when transforms move, so physics can sync only what moved. `direct` is a
// change of the object's own local pose or parent; otherwise an ancestor moved
// (reported only for transforms marked `watched`, and only when their cached
// world pose was clean). An object reported moved is reported again when it
// is deleted.

namespace engine {

class GameObject;

class TransformObserver {
 public:
  virtual ~TransformObserver() = default;
  virtual void OnMoved(GameObject& go, bool direct) = 0;
  /// `go` is being deleted after it was reported moved: forget its moves.
  virtual void OnDeleted(GameObject&) {}
};

}  // namespace engine
