#pragma once
// A headless engine with a content library over a temporary folder, and the
// error log captured.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/engine/content/TestComponents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine::test {

namespace fs = std::filesystem;

class ContentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    Calls().clear();
  }

  fs::path Base() const { return dir / "content"; }

  void Write(const fs::path& root, const std::string& relative, const std::string& text) {
    fs::path p = root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void Write(const std::string& relative, const std::string& text) {
    Write(Base(), relative, text);
  }

  /// A fresh library over `roots` (default: the base folder), plugged into the engine.
  ContentLibrary& Library(std::vector<fs::path> roots = {}) {
    if (roots.empty()) roots.push_back(Base());
    if (lib) {
      // The old library must be withdrawn before the assignment below destroys it, or the engine
      // would keep pointing at a dead object.
      engine.Withdraw<TemplateSource>(*lib);
      engine.Withdraw<ContentLibrary>(*lib);
    }
    lib = std::make_unique<ContentLibrary>(std::move(roots));
    engine.Provide<TemplateSource>(*lib);
    engine.Provide<ContentLibrary>(*lib);
    return *lib;
  }

  /// How error lines name a file of the base folder.
  std::string Shown(const std::string& relative) const {
    return (Base() / relative).generic_string();
  }

  GameObject* Find(std::string_view path) { return engine.scenes.FindByPath(path); }
  template <class T>
  T* Get(std::string_view path) {
    GameObject* go = Find(path);
    // Null stands for a missing object as well as a missing component.
    return go ? go->GetComponent<T>() : nullptr;
  }

  Engine engine;
  std::unique_ptr<ContentLibrary> lib;
  testing_support::LogCapture errors;
  testing_support::TempDir dir{"sundae-content-"};
};

}  // namespace engine::test
