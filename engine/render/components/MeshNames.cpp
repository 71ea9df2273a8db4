/*
 * Keeps one process-wide list of mesh names, which starts with the generic shapes, grows through
 * Add and is searched by Known.
 */
#include "engine/render/components/MeshNames.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

std::vector<std::string>& All() {
  // A copy made on first use, so added names do not show up in Generic.
  static std::vector<std::string> names = MeshNames::Generic();
  return names;
}

}  // namespace

const std::vector<std::string>& MeshNames::Generic() {
  static const std::vector<std::string> names = {"cube", "sphere", "cylinder", "plane", "quad"};
  return names;
}

bool MeshNames::Known(std::string_view name) {
  const std::vector<std::string>& names = All();
  return std::find(names.begin(), names.end(), name) != names.end();
}

void MeshNames::Add(std::string name) {
  if (!Known(name)) All().push_back(std::move(name));
}

}  // namespace engine
