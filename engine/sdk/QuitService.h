#pragma once
// How the game ends the app. On Android this is the quit plugin: the bridge
// looks up `pluginClass`, calls its static "Instance" and then "AN_Exit" on the
// object returned. On the desktop and headless the local service below stands
// in: it writes the saved state out and tells the loop to stop.
// The caller acts on nothing after Quit; the app ends at the loop's next turn.

#include <string>
#include <utility>
#include <vector>

namespace engine {

class PrefStore;

class QuitService {
 public:
  virtual ~QuitService() = default;
  /// Ends the app through the plugin named `pluginClass`.
  virtual void Quit(const std::string& pluginClass) = 0;
  /// Whether a quit was asked for; the loop that owns the frame ends on it.
  virtual bool Requested() const = 0;
};

class LocalQuit final : public QuitService {
 public:
  /// One call the Android bridge would make on the plugin.
  struct Call {
    std::string pluginClass;
    std::string method;  // "Instance" (static), then "AN_Exit" on what it returned
  };

  /// Flushes `prefs` (may be null) when the quit is asked for.
  explicit LocalQuit(PrefStore* prefs) : prefs(prefs) {}
  void Quit(const std::string& pluginClass) override;
  bool Requested() const override { return requested; }
  /// The plugin class named by the last Quit (headless runs report it).
  const std::string& PluginClass() const { return plugin; }
  /// The plugin calls made since the last call, in order, for headless event logs.
  std::vector<Call> TakeCalls() { return std::exchange(calls, {}); }

 private:
  PrefStore* prefs;
  bool requested = false;
  std::string plugin;
  std::vector<Call> calls;
};

}  // namespace engine
