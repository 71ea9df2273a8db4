#include "engine/sdk/QuitService.h"

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"

namespace engine {

void LocalQuit::Quit(const std::string& pluginClass) {
  Log::Info("quit through ", pluginClass);
  plugin = pluginClass;
  calls.push_back({pluginClass, "Instance"});
  calls.push_back({pluginClass, "AN_Exit"});
  requested = true;
  // Nothing runs after a quit on the phone, so the saved state goes out now.
  if (prefs) prefs->Flush();
}

}  // namespace engine
