#pragma once
// The notifications of one ad object, made ready for the main loop. Make()
// wraps a handler call into work for the MainThreadQueue; work still queued
// when the ad object (and so this notifier) is destroyed does nothing. The
// handler is copied into the work, so it may destroy the ad it serves.
//
// Make() and the destructor run on the main thread, and so does the work: the
// liveness flag is only ever read and written there. A network's own threads
// only carry finished work to the queue.

#include <functional>
#include <memory>
#include <utility>

#include "engine/sdk/RewardedAds.h"

namespace engine {

class AdNotifier {
 public:
  explicit AdNotifier(RewardedAdHandlers handlers) : handlers(std::move(handlers)) {}
  ~AdNotifier() { *alive = false; }
  AdNotifier(const AdNotifier&) = delete;
  AdNotifier& operator=(const AdNotifier&) = delete;

  /// Work that calls the handler `which` with `args`, unless the ad is gone.
  template <class... A, class... V>
  std::function<void()> Make(std::function<void(A...)> RewardedAdHandlers::*which, V... args) const {
    return MakeAfter({}, which, args...);
  }
  /// The same, with `before` run first under the same condition (the ad's own
  /// state changes as the notification arrives).
  template <class... A, class... V>
  std::function<void()> MakeAfter(std::function<void()> before,
                                  std::function<void(A...)> RewardedAdHandlers::*which, V... args) const {
    return [alive = alive, before = std::move(before), f = handlers.*which, args...] {
      if (!*alive) return;
      if (before) before();
      if (f) f(args...);
    };
  }

 private:
  RewardedAdHandlers handlers;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace engine
