#pragma once
// A material as the content files describe it: a flat colour, or for sky
// materials the three colours of a vertical gradient. The renderer turns it
// into draw state; the content library only reads and keeps it.

#include <string>

#include "engine/core/Math.h"

namespace engine {

struct Material {
  std::string path;  // under content/materials, without .json ("skybox_materials/pink_1")
  std::string name;  // the file's "name", or the last part of the path
  Color color;
  bool isSky = false;
  Color skyTop;
  Color skyHorizon;
  Color skyBottom;
};

}  // namespace engine
