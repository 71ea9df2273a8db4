#pragma once
// The game's meshes, made in code and looked up by name. The built-in names
// always get the same ids in the same order, so an id found in one library is
// valid in any other. Sizes are in world units; each mesh's extent is listed below.
//
//   cube, track, block   unit cube centred on the origin (block has a lighter top)
//   sphere               diameter 1, centred
//   cylinder             diameter 1, height 1, centred
//   cone                 wafer cone, tip at the origin, rim at y = 1 (rim diameter 0.84)
//   cream                soft-serve swirl on y = 0, about 0.75 across and 0.96 high
//   cherry               ball resting on y = 0 (diameter 0.3) with its stem up to y = 0.56
//   strawberry           tip at the origin, 0.48 across and 0.55 high with its leaves
//   sprinkles            coloured bits over a dome on y = 0, 0.8 across and 0.31 high
//   straw                striped, diameter 0.1, y = 0..1
//   biscuit              flat wafer 0.3 x 0.9 x 0.06, y = 0..0.9
//   lid                  dome on y = 0, diameter 0.94, 0.53 high with its knob
//   machine              frame over the track: x = -1.65..1.65, y = 0..3.3, z = -0.46..0.46,
//                        nozzle down the middle
//   gate                 arch: x = -1.51..1.51 (feet), y = 0..3.45, z = -0.21..0.21
//   obstacle             striped barrier: x = -0.5..0.5, y = 0..0.85, z = -0.06..0.06
//   rainbow              unit box centred, its top striped across x in rainbow colours
//   hand                 palm facing +Z, wrist at the origin, fingers up to y = 1.02,
//                        thumb toward -X
//   plane                1 x 1 in XZ facing +Y
//   quad                 1 x 1 in XY facing +Z, double-sided

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/MeshData.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class MeshLibrary {
 public:
  /// Builds every built-in mesh.
  MeshLibrary();

  /// The id of a mesh by name, or kNoMesh.
  MeshId Find(std::string_view name) const;
  /// The mesh behind a valid id.
  const MeshData& Get(MeshId id) const;
  /// The name behind a valid id.
  const std::string& Name(MeshId id) const;
  /// Number of meshes; ids run from 0 to Count() - 1.
  int Count() const { return static_cast<int>(meshes.size()); }
  /// True for an id of this library.
  bool Valid(MeshId id) const { return id >= 0 && id < Count(); }

  /// Adds a mesh under a new name and returns its id. A name already taken is an
  /// error: it is logged and the existing id is returned, its mesh unchanged.
  MeshId Add(std::string name, MeshData mesh);

  /// The built-in names in id order.
  static const std::vector<std::string>& BuiltinNames();
  /// Builds one built-in mesh by name; empty for an unknown name.
  static MeshData Build(std::string_view name);

 private:
  struct Entry {
    std::string name;
    MeshData mesh;
  };
  std::vector<Entry> meshes;
};

}  // namespace engine
