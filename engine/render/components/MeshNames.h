#pragma once
// The mesh names content may give a MeshRenderer: the engine's generic shapes,
// listed here in their id order, and each mesh a game defines in the mesh
// library (which adds its name here). Kept apart from the library so the
// components need no mesh building. Used from the main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class MeshNames {
 public:
  /// The generic shapes every mesh library builds first, in id order.
  static const std::vector<std::string>& Generic();
  /// True for a generic name or one added.
  static bool Known(std::string_view name);
  /// Makes a name known; a known name is left as it is.
  static void Add(std::string name);
};

}  // namespace engine
