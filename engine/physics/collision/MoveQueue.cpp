#include "engine/physics/collision/MoveQueue.h"

#include <atomic>

namespace engine::collision {

// Batches are numbered across every world, so that an object moved from one
// world to another never carries a number the new one is using; 0 is never
// one (objects start with it).
uint32_t MoveQueue::NextBatch() {
  static std::atomic<uint32_t> last{0};
  uint32_t batch;
  do batch = ++last;
  while (batch == 0);
  return batch;
}

void MoveQueue::Forget(GameObject& go) {
  uint32_t place = go.GetTransform().pendingMove;
  go.GetTransform().pendingMove = 0;
  if (!place || place > pending.size() || pending[place - 1].go != &go) return;
  for (; place; place = pending[place - 1].earlier) pending[place - 1].go = nullptr;
}

}  // namespace engine::collision
