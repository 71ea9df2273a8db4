#pragma once
// Meshes made in code and looked up by name. A game defines its meshes once at
// start-up (Define); every library made afterwards builds each defined mesh, in
// the order defined, so an id found in one library is valid in any other.
// The engine defines a few generic shapes first; sizes are in world units:
//
//   cube       unit cube centred on the origin
//   sphere     diameter 1, centred
//   cylinder   diameter 1, height 1, centred
//   plane      1 x 1 in XZ facing +Y
//   quad       1 x 1 in XY facing +Z, double-sided
//
// Definitions and libraries are used from the main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/MeshData.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class MeshLibrary {
 public:
  using Recipe = std::function<MeshData()>;

  /// Builds every mesh defined so far.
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

  /// Builds the meshes defined since this library was made or last brought up
  /// to date; they take the next ids (after any added with Add).
  void Update();

  /// Defines a mesh every library builds from now on. False, and nothing
  /// changes, for an empty name, an empty recipe or a name defined already.
  static bool Define(std::string name, Recipe build);
  /// The defined names in id order.
  static const std::vector<std::string>& DefinedNames();
  /// True for a defined name.
  static bool IsDefined(std::string_view name);
  /// Builds one defined mesh by name; empty for an unknown name.
  static MeshData Build(std::string_view name);

 private:
  struct Entry {
    std::string name;
    MeshData mesh;
  };
  std::vector<Entry> meshes;
  std::size_t definitionsBuilt = 0;
};

}  // namespace engine
