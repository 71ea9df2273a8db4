#pragma once
// Clips by name. A game adds its clips at start-up, usually as recipes
// (AddMade) that are synthesised the first time a backend that plays samples
// asks for them, so a headless run (the driver, the tests) makes none.
// Clips are never moved once made, so pointers from Find stay valid for the
// library's lifetime. A library is used from the main thread only.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Clip.h"

namespace engine {

class ClipLibrary {
 public:
  /// Adds a clip under its name; false (and nothing changes) if the name is taken
  /// or empty.
  bool Add(Clip clip);
  /// Adds a clip that `make` synthesises when it is first asked for; the clip
  /// takes `name` whatever `make` calls it. False if the name is taken or empty.
  bool AddMade(std::string name, std::function<Clip()> make);

  /// The clip of that name (made now if it was not yet), or null.
  const Clip* Find(std::string_view name) const;
  /// The same without making it: a clip not made yet has its name and no
  /// samples (they fill in if it is made later). For a backend that only
  /// records what was asked.
  const Clip* FindUnmade(std::string_view name) const;

  /// Names of all clips, sorted.
  std::vector<std::string> Names() const;

  std::size_t Size() const { return clips_.size(); }

 private:
  struct Entry {
    Clip clip;                   // only its name until made
    std::function<Clip()> make;  // empty once made
  };
  // Finding a clip may make it: the map's values change, its keys never do.
  mutable std::map<std::string, Entry, std::less<>> clips_;
};

}  // namespace engine
