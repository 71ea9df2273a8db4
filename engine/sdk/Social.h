#pragma once
// The social platform's SDK as the game uses it: initialising it and recording
// an app activation. Callbacks run on the main thread.

#include <functional>

namespace engine {

class Social {
 public:
  virtual ~Social() = default;
  virtual bool IsInitialized() const = 0;
  /// Initialises the SDK; `done` runs once it is.
  virtual void Initialize(std::function<void()> done) = 0;
  /// Records that the app was activated (opened).
  virtual void ActivateApp() = 0;
};

}  // namespace engine
