#pragma once
// One content file as read from disk, kept by the library so each file is
// parsed once however often it is built.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

struct ContentFile {
  std::string relative;  // "templates/ConeStack.json"
  std::string shown;     // the file on disk, as error lines name it
  nlohmann::json doc;
  std::string error;  // why the file cannot be used; empty when `doc` is good
};

}  // namespace engine
