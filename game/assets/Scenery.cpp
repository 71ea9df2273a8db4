#include "game/assets/Scenery.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/SceneRenderer.h"

namespace game {

using engine::Color;
using engine::kPi;
using engine::Mat4;
using engine::MeshBuilder;
using engine::MeshData;
using engine::MeshDraw;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr Color kWhite{1.f, 1.f, 1.f};
constexpr Color kCandyPink{1.f, 0.45f, 0.68f};
constexpr Color kWaffleLight{0.97f, 0.76f, 0.46f};
constexpr Color kWaffleDark{0.86f, 0.58f, 0.3f};
// Above 1 so the clouds' shaded undersides stay creamy, not grey.
constexpr Color kCloudGlow{1.35f, 1.32f, 1.36f};
constexpr Color kShadow{0.18f, 0.08f, 0.2f, 0.32f};
constexpr Color kSprinkleColors[] = {
    {1.f, 0.4f, 0.7f},   {1.f, 0.88f, 0.3f}, {0.35f, 0.72f, 1.f}, {0.45f, 0.9f, 0.45f},
    {1.f, 0.6f, 0.25f},  {1.f, 1.f, 1.f},    {0.72f, 0.46f, 1.f},
};
constexpr Color kLollipopTints[] = {
    {1.f, 1.f, 1.f}, {0.75f, 0.9f, 1.f}, {1.f, 0.95f, 0.6f}, {0.8f, 1.f, 0.8f}, {0.95f, 0.8f, 1.f},
};

// How far the track floats above the ground, and how far the world reaches
// past the track's ends (the score stage stands after it).
constexpr float kGroundDrop = 3.f;
constexpr float kBefore = 30.f, kAfter = 90.f;

// Small fixed-seed generator: the same world on every run and platform.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : state(seed) {}
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
  int Index(int count) { return static_cast<int>(Next() * static_cast<float>(count)) % count; }

 private:
  uint32_t state;
};

// --- Meshes ---------------------------------------------------------------------

// A unit square on y = 0, facing up.
MeshData Ground() {
  MeshData m;
  m.positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  m.normals.assign(4, {0, 1, 0});
  m.indices = {0, 2, 1, 0, 3, 2};
  return m;
}

// A disc of radius 1 on y = 0, dark in the middle and fading out to its rim.
MeshData Shadow() {
  MeshData m;
  constexpr int kSegments = 20;
  m.positions.push_back({0, 0, 0});
  m.colors.push_back({0, 0, 0, 1});
  for (float r : {0.55f, 1.f}) {
    for (int i = 0; i < kSegments; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / kSegments;
      m.positions.push_back({r * std::cos(a), 0, r * std::sin(a)});
      m.colors.push_back({0, 0, 0, r < 1 ? 0.75f : 0.f});
    }
  }
  m.normals.assign(m.positions.size(), {0, 1, 0});
  for (int i = 0; i < kSegments; ++i) {
    const uint32_t a = 1 + i, b = 1 + (i + 1) % kSegments;
    m.indices.insert(m.indices.end(), {0, b, a});
    m.indices.insert(m.indices.end(), {a, b, b + kSegments, a, b + kSegments, a + kSegments});
  }
  return m;
}

// A stick up to y = 4 and a round candy facing -Z around y = 4.9 (radius 1.15).
MeshData Lollipop() {
  MeshBuilder b;
  b.SetColor(kWhite);
  b.Cylinder({0, 0, 0}, 0.09f, 0.09f, 4.f, 6);
  b.SetTransform(Mat4::TRS({0, 4.9f, 0}, Quat::AxisAngle({1, 0, 0}, kPi / 2), {1, 1, 1}));
  b.SetColor(kCandyPink);
  b.Cylinder({0, -0.15f, 0}, 1.f, 1.f, 0.3f, 16);
  b.SetColor(kWhite);
  b.Torus({0, 0, 0}, 1.f, 0.16f, 16, 4);
  // The swirl on the face the track sees (local -Y turns to -Z).
  for (float r : {0.3f, 0.66f}) b.Torus({0, -0.15f, 0}, r, 0.09f, 12, 3);
  return b.Take();
}

// A waffle-checked dome 2 across and 1 high on y = 0.
MeshData WaferHill() {
  MeshBuilder b;
  const std::vector<engine::LathePoint> profile{{1.f, 0},     {0.96f, 0.3f}, {0.84f, 0.58f},
                                                {0.62f, 0.82f}, {0.32f, 0.97f}, {0, 1.f}};
  b.Lathe(profile, 16, [](int ring, int segment) {
    return (ring + segment) % 2 ? kWaffleLight : kWaffleDark;
  });
  b.SetColor(kWhite);
  b.Sphere({0, 0.96f, 0}, 0.26f, 6, 10);
  return b.Take();
}

// A puff of cream about 3.6 across around the origin.
MeshData Cloud() {
  MeshBuilder b;
  b.SetColor(kWhite);
  b.Sphere({0, 0, 0}, 1.f, 6, 10);
  b.Sphere({1.1f, -0.2f, 0}, 0.75f, 5, 8);
  b.Sphere({-1.1f, -0.25f, 0.1f}, 0.7f, 5, 8);
  b.Sphere({0.5f, 0.5f, 0.2f}, 0.7f, 5, 8);
  b.Sphere({-0.45f, 0.45f, -0.2f}, 0.62f, 5, 8);
  return b.Take();
}

// A patch of 24 coloured sprinkles lying on y = 0 over x, z = -5..5: a few
// draws strew the whole ground.
MeshData SprinklePatch() {
  MeshBuilder b;
  Scatter rnd(7);
  for (int i = 0; i < 24; ++i) {
    b.SetColor(kSprinkleColors[rnd.Index(static_cast<int>(std::size(kSprinkleColors)))]);
    b.SetTransform(Mat4::TRS({rnd.Range(-5.f, 5.f), 0.1f, rnd.Range(-5.f, 5.f)},
                             Quat::AxisAngle({0, 1, 0}, rnd.Range(0.f, kPi)), {1.6f, 1.6f, 1.6f}));
    b.Tube({{-0.25f, 0, 0}, {0.25f, 0, 0}}, {0.07f, 0.07f}, 3);
  }
  return b.Take();
}

// A candy-striped rail along Z, radius 0.5, z = -0.5..0.5.
MeshData Rail() {
  MeshBuilder b;
  constexpr int kStripes = 48;
  std::vector<Vec3> path;
  std::vector<float> radii;
  std::vector<Color> colors;
  for (int i = 0; i <= kStripes; ++i) {
    path.push_back({0, 0, -0.5f + static_cast<float>(i) / kStripes});
    radii.push_back(0.5f);
    colors.push_back(i % 2 ? kCandyPink : kWhite);
  }
  b.Tube(path, radii, 10, colors);
  return b.Take();
}

// A waffle-banded column of radius 0.5 on y = 0..1.
MeshData Pillar() {
  MeshBuilder b;
  constexpr int kBands = 8;
  for (int i = 0; i < kBands; ++i) {
    b.SetColor(i % 2 ? kWaffleLight : kWaffleDark);
    b.Cylinder({0, static_cast<float>(i) / kBands, 0}, 0.5f, 0.5f, 1.f / kBands, 12);
  }
  return b.Take();
}

// --- Themes ---------------------------------------------------------------------

struct Theme {
  const char* tag;
  Color ground;
  bool water;  // glossy and bluer, a lake of syrup rather than a meadow
};

constexpr Theme kThemes[] = {
    {"platform_pink", {0.62f, 0.9f, 0.7f}, false},    {"platform_blue", {0.42f, 0.74f, 1.f}, true},
    {"platform_green", {1.f, 0.92f, 0.62f}, false},   {"platform_orange", {0.62f, 0.4f, 0.28f}, false},
    {"platform_purple", {1.f, 0.76f, 0.86f}, false},  {"platform_red", {1.f, 0.95f, 0.82f}, false},
    {"platform_cyan", {0.4f, 0.84f, 0.9f}, true},     {"platform_skyblue", {0.66f, 0.92f, 0.8f}, false},
};

const Theme& ThemeFor(const std::string& tag) {
  for (const Theme& t : kThemes)
    if (tag == t.tag) return t;
  return kThemes[0];
}

uint32_t SeedFor(const std::string& text) {
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// --- The frame's part -------------------------------------------------------------

// What the renderer adds to each frame: the scenery of the level on show, built
// once per level, and the stack's shadow where the stack is now.
class SceneryDecoration {
 public:
  void Decorate(engine::Engine& engine, engine::RenderFrame& frame) {
    const engine::MeshLibrary& meshes = engine::Runtime::Meshes();
    engine::GameObject* platform = Track(engine);
    if (!platform || !platform->ActiveInHierarchy()) return;
    const engine::Transform& t = platform->GetTransform();
    TrackExtent track{t.Position(), t.LossyScale(), platform->Tag()};
    if (!(track.centre == built.centre && track.size == built.size && track.theme == built.theme) ||
        draws.empty()) {
      built = track;
      draws = BuildScenery(track, meshes);
    }
    frame.meshes.insert(frame.meshes.end(), draws.begin(), draws.end());

    engine::GameObject* stack = holder.Get();
    if (!stack) holder = stack = engine.scenes.FindByPath("/Holder");
    const engine::MeshId shadow = meshes.Find("scenery_shadow");
    if (stack && stack->ActiveInHierarchy() && shadow != engine::kNoMesh) {
      const Vec3 at = stack->GetTransform().Position();
      MeshDraw& d = frame.meshes.emplace_back();
      d.mesh = shadow;
      d.color = kShadow;
      d.model = Mat4::TRS({at.x, at.y + 0.01f, at.z}, {}, {0.85f, 1, 0.85f});
    }
  }

 private:
  // The level's platform, looked for again only now and then while there is none.
  engine::GameObject* Track(engine::Engine& engine) {
    if (engine::GameObject* p = platform.Get()) return p;
    if (--retry > 0) return nullptr;
    retry = 30;
    engine::GameObject* p = engine.scenes.Find("platform");
    platform = p;
    return p;
  }

  engine::Ref<engine::GameObject> platform, holder;
  int retry = 0;
  TrackExtent built;
  std::vector<MeshDraw> draws;
};

}  // namespace

std::vector<MeshDraw> BuildScenery(const TrackExtent& track, const engine::MeshLibrary& meshes) {
  std::vector<MeshDraw> out;
  auto add = [&](engine::MeshId mesh, Vec3 at, Quat turn, Vec3 scale, Color color) {
    if (mesh == engine::kNoMesh) return;
    MeshDraw& d = out.emplace_back();
    d.mesh = mesh;
    d.model = Mat4::TRS(at, turn, scale);
    d.color = color;
  };
  const engine::MeshId ground = meshes.Find("scenery_ground"), shadow = meshes.Find("scenery_shadow"),
                       lollipop = meshes.Find("scenery_lollipop"), hill = meshes.Find("scenery_hill"),
                       cloud = meshes.Find("scenery_cloud"), sprinkle = meshes.Find("scenery_sprinkle"),
                       rail = meshes.Find("scenery_rail"), pillar = meshes.Find("scenery_pillar");
  const Theme& theme = ThemeFor(track.theme);
  Scatter rnd(SeedFor(track.theme));
  const float top = track.centre.y + track.size.y / 2, bottom = track.centre.y - track.size.y / 2;
  const float halfWidth = track.size.x / 2;
  const float zStart = track.centre.z - track.size.z / 2, zEnd = track.centre.z + track.size.z / 2;
  const float groundY = top - kGroundDrop;
  const float x0 = track.centre.x;

  // Ground (or water) wide enough to meet the fog on every side.
  const float z0 = zStart - kBefore - 100, z1 = zEnd + kAfter + 200;
  add(ground, {x0, groundY, (z0 + z1) / 2}, {}, {600, 1, z1 - z0}, theme.ground);

  // The track's rails and the wafer pillars it stands on.
  for (float side : {-1.f, 1.f})
    add(rail, {x0 + side * (halfWidth + 0.08f), top - 0.06f, track.centre.z}, {},
        {0.24f, 0.24f, track.size.z}, kWhite);
  const float pillarHeight = bottom - groundY;
  for (float z = zStart + 4; z < zEnd; z += 12) {
    add(pillar, {x0, groundY, z}, {}, {1.6f, pillarHeight, 1.6f}, kWhite);
    add(shadow, {x0, groundY + 0.02f, z}, {}, {1.8f, 1, 1.8f}, kShadow);
  }

  for (float side : {-1.f, 1.f}) {
    // Lollipops close to the track, standing on the ground.
    for (float z = zStart - kBefore; z < zEnd + kAfter; z += rnd.Range(8.f, 12.f)) {
      const float s = rnd.Range(0.75f, 1.3f);
      const Vec3 at{x0 + side * (halfWidth + rnd.Range(2.2f, 8.f)), groundY, z};
      add(lollipop, at, Quat::AxisAngle({0, 1, 0}, side * rnd.Range(0.2f, 0.6f)), {s, s, s},
          kLollipopTints[rnd.Index(std::size(kLollipopTints))]);
      add(shadow, {at.x, groundY + 0.02f, z}, {}, {1.2f * s, 1, 0.7f * s}, kShadow);
    }
    // Wafer hills further out.
    for (float z = zStart - kBefore; z < zEnd + kAfter; z += rnd.Range(14.f, 22.f)) {
      const float w = rnd.Range(6.f, 11.f), h = rnd.Range(3.f, 6.5f);
      const Vec3 at{x0 + side * rnd.Range(15.f, 34.f), groundY, z};
      add(hill, at, Quat::AxisAngle({0, 1, 0}, rnd.Range(0.f, 2 * kPi)), {w, h, w}, kWhite);
      add(shadow, {at.x, groundY + 0.02f, z}, {}, {w * 1.2f, 1, w * 1.2f}, kShadow);
    }
    // Cream clouds above both sides.
    for (float z = zStart - kBefore; z < zEnd + kAfter; z += rnd.Range(18.f, 30.f)) {
      const float s = rnd.Range(1.6f, 3.f);
      add(cloud, {x0 + side * rnd.Range(9.f, 30.f), top + rnd.Range(8.f, 15.f), z},
          Quat::AxisAngle({0, 1, 0}, rnd.Range(-0.4f, 0.4f)), {s, s * 0.8f, s}, kCloudGlow);
    }
    // Sprinkles strewn over the ground beside the track.
    for (float z = zStart - kBefore; z < zEnd + kAfter; z += 11.f)
      for (float x : {halfWidth + 5.5f, halfWidth + 15.f})
        add(sprinkle, {x0 + side * (x + rnd.Range(-1.f, 1.f)), groundY, z},
            Quat::AxisAngle({0, 1, 0}, rnd.Range(0.f, 2 * kPi)), {1, 1, 1}, kWhite);
  }
  return out;
}

void RegisterScenery() {
  struct Named {
    const char* name;
    MeshData (*build)();
  };
  const Named all[] = {{"scenery_ground", Ground},   {"scenery_shadow", Shadow},
                       {"scenery_lollipop", Lollipop}, {"scenery_hill", WaferHill},
                       {"scenery_cloud", Cloud},     {"scenery_sprinkle", SprinklePatch},
                       {"scenery_rail", Rail},       {"scenery_pillar", Pillar}};
  for (const Named& n : all) engine::MeshLibrary::Define(n.name, n.build);
  auto decoration = std::make_shared<SceneryDecoration>();
  engine::SceneRenderer::SetDecorator(
      [decoration](engine::Engine& engine, engine::RenderFrame& frame) {
        decoration->Decorate(engine, frame);
      });
}

}  // namespace game
