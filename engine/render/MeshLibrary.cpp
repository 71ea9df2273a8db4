/*
 * Keeps one process-wide list of named mesh recipes, which each library turns into its own built
 * meshes. Define appends to the shared list, while a library's constructor calls Update to build
 * the recipes it has not built yet. A recipe defined later reaches an existing library only when
 * its Update runs again. Find, Get and Name read the library's own entries, and an id is simply a
 * position in that vector, which the code here only appends to.
 */
#include "engine/render/MeshLibrary.h"

#include <cassert>
#include <iterator>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/components/MeshNames.h"

namespace engine {

namespace {

constexpr Color kWhite{1.f, 1.f, 1.f};

MeshData Cube() {
  MeshBuilder b;
  b.Box({0, 0, 0}, {1, 1, 1});
  return b.Take();
}

MeshData Sphere() {
  MeshBuilder b;
  b.Sphere({0, 0, 0}, 0.5f, 12, 18);
  return b.Take();
}

MeshData Cylinder() {
  MeshBuilder b;
  // The base sits half the height below the origin, so the solid spans y from -0.5 to 0.5.
  b.Cylinder({0, -0.5f, 0}, 0.5f, 0.5f, 1.f, 20);
  return b.Take();
}

// A single face; corners counter-clockwise seen from the normal's side.
MeshData Face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, bool doubleSided) {
  MeshData m;
  m.positions = {a, b, c, d};
  m.normals = {normal, normal, normal, normal};
  m.colors = {kWhite, kWhite, kWhite, kWhite};
  // Both triangles share the diagonal from a to c and keep the winding of the corners.
  m.indices = {0, 1, 2, 0, 2, 3};
  m.doubleSided = doubleSided;
  return m;
}

struct Definition {
  std::string name;
  MeshLibrary::Recipe build;
};

// The two vectors grow together in Add, so an index means the same definition in both.
struct Definitions {
  std::vector<Definition> all;
  std::vector<std::string> names;

  // The generic shapes come first, so their ids are the same in every game.
  Definitions() {
    const MeshLibrary::Recipe generic[] = {
        Cube,
        Sphere,
        Cylinder,
        [] {
          return Face({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f},
                      {0, 1, 0}, false);
        },
        [] {
          return Face({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0},
                      {0, 0, 1}, true);
        }};
    const std::vector<std::string>& names = MeshNames::Generic();  // cube ... quad
    // Names and recipes pair up by position, and the shorter list ends the loop, so their orders
    // must match.
    for (size_t i = 0; i < names.size() && i < std::size(generic); ++i) Add(names[i], generic[i]);
  }
  bool Add(std::string name, MeshLibrary::Recipe build) {
    if (name.empty() || !build || Find(name)) return false;
    names.push_back(name);
    MeshNames::Add(name);
    all.push_back({std::move(name), std::move(build)});
    return true;
  }
  const Definition* Find(std::string_view name) const {
    for (const Definition& d : all)
      if (d.name == name) return &d;
    return nullptr;
  }
};

// The list is built on first use, so the generic shapes are in place before any Define can append.
Definitions& Defined() {
  static Definitions definitions;
  return definitions;
}

}  // namespace

bool MeshLibrary::Define(std::string name, Recipe build) {
  return Defined().Add(std::move(name), std::move(build));
}

const std::vector<std::string>& MeshLibrary::DefinedNames() { return Defined().names; }

bool MeshLibrary::IsDefined(std::string_view name) { return Defined().Find(name) != nullptr; }

MeshData MeshLibrary::Build(std::string_view name) {
  const Definition* d = Defined().Find(name);
  return d ? d->build() : MeshData{};
}

MeshLibrary::MeshLibrary() { Update(); }

void MeshLibrary::Update() {
  const std::vector<Definition>& all = Defined().all;
  // The counter follows definitions, not meshes: after 5 definitions and one Add (id 5), the next
  // definition has index 5 but gets id 6.
  for (; definitionsBuilt < all.size(); ++definitionsBuilt)
    meshes.push_back({all[definitionsBuilt].name, all[definitionsBuilt].build()});
}

MeshId MeshLibrary::Find(std::string_view name) const {
  for (size_t i = 0; i < meshes.size(); ++i)
    if (meshes[i].name == name) return static_cast<MeshId>(i);
  return kNoMesh;
}

const MeshData& MeshLibrary::Get(MeshId id) const {
  assert(Valid(id));
  // The reference points into the vector, so a later Add or Update that grows it can leave it
  // dangling.
  return meshes[static_cast<size_t>(id)].mesh;
}

const std::string& MeshLibrary::Name(MeshId id) const {
  assert(Valid(id));
  return meshes[static_cast<size_t>(id)].name;
}

MeshId MeshLibrary::Add(std::string name, MeshData mesh) {
  MeshId existing = Find(name);
  if (existing != kNoMesh) {
    Log::Error("mesh library: a mesh named '", name, "' exists already");
    return existing;
  }
  meshes.push_back({std::move(name), std::move(mesh)});
  return static_cast<MeshId>(meshes.size() - 1);
}

}  // namespace engine
