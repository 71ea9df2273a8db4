// sundae-make-icon: the app icons of the browser build, drawn by the game's
// renderer from the game's own meshes (a cone with its cream and cherry) under
// the game's own sky (content/materials/skybox_materials/pink_1.json). The
// build runs it off screen, as the screenshots are made.
//   sundae-make-icon CONTENT_DIR OUT_DIR
// writes OUT_DIR/icon-192.png, icon-512.png and icon-maskable-512.png (the
// sundae inside the middle 80 %, the circle a launcher may cut it to).

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Renderer.h"
#include "game/assets/GameAssets.h"

namespace {

constexpr const char* kSky = "materials/skybox_materials/pink_1.json";

struct Icon {
  const char* file;
  int size;
  float distance;  // of the camera from the sundae: farther leaves a margin
};

bool ReadSky(const std::filesystem::path& file, engine::SkyGradient& sky) {
  std::ifstream in(file);
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  const auto colour = [&doc](const char* key, engine::Color& out) {
    const nlohmann::json* c = doc.is_object() && doc.contains("sky") ? &doc["sky"] : nullptr;
    if (!c || !c->is_object() || !c->contains(key)) return false;
    const nlohmann::json& v = (*c)[key];
    if (!v.is_array() || v.size() < 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
  };
  return colour("top", sky.top) && colour("horizon", sky.horizon) && colour("bottom", sky.bottom);
}

engine::RenderFrame Sundae(const engine::MeshLibrary& meshes, const engine::SkyGradient& sky, const Icon& icon) {
  using engine::Mat4;
  using engine::Quat;
  using engine::Vec3;
  engine::RenderFrame f;
  f.sky = sky;
  const Vec3 target{0, 1.15f, 0};
  const Vec3 eye{0, 1.7f, icon.distance};
  f.camera.view = Mat4::LookAt(eye, target, {0, 1, 0});
  f.camera.projection = Mat4::Perspective(40 * engine::kDegToRad, 1.f, 0.1f, 50.f);
  f.camera.position = eye;
  f.camera.viewportWidth = icon.size;
  f.camera.viewportHeight = icon.size;
  // A little tilted, as a cone in a hand is.
  const Quat tilt = Quat::FromEuler({0, 20, -8});
  const auto place = [&](const char* mesh, Vec3 at, float scale, engine::Color colour) {
    engine::MeshDraw d;
    d.mesh = meshes.Find(mesh);
    if (d.mesh == engine::kNoMesh) throw std::runtime_error(std::string("the game has no mesh '") + mesh + "'");
    const Vec3 p = tilt.Rotate(at);
    d.model = Mat4::TRS({p.x - 0.2f, p.y, p.z}, tilt, {scale, scale, scale});
    d.color = colour;
    d.outline = {true, {1, 1, 1}, static_cast<float>(icon.size) / 64.f, true};
    f.meshes.push_back(d);
  };
  place("cone", {0, 0, 0}, 1.f, {1, 1, 1});
  place("cream", {0, 0.95f, 0}, 1.05f, {1, 1, 1});
  place("cherry", {0, 1.9f, 0}, 1.2f, {1, 1, 1});
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sundae-make-icon CONTENT_DIR OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path content = argv[1], out = argv[2];
  engine::SkyGradient sky;
  if (!ReadSky(content / kSky, sky)) {
    std::cerr << "sundae-make-icon: " << (content / kSky).string() << " has no sky colours\n";
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "sundae-make-icon: cannot create " << out.string() << ": " << ec.message() << "\n";
    return 1;
  }
  game::RegisterGameAssets();
  const engine::MeshLibrary& meshes = engine::Runtime::Meshes();
  const Icon icons[] = {{"icon-192.png", 192, 4.1f}, {"icon-512.png", 512, 4.1f}, {"icon-maskable-512.png", 512, 5.3f}};
  for (const Icon& icon : icons) {
    engine::SdlWindow window;
    engine::SdlWindowOptions options;
    options.width = icon.size;
    options.height = icon.size;
    options.hidden = true;
    options.vsync = false;
    options.resizable = false;
    engine::Renderer renderer;
    if (!window.Open(options) || !renderer.Init(meshes)) return 1;  // both say why
    try {
      renderer.Draw(Sundae(meshes, sky, icon));
    } catch (const std::exception& e) {
      std::cerr << "sundae-make-icon: " << e.what() << "\n";
      return 1;
    }
    const bool saved = renderer.SavePng((out / icon.file).string());
    renderer.Shutdown();
    if (!saved) return 1;
  }
  return 0;
}
