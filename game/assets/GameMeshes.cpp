/*
 * Builds the game's props from boxes, lathed profiles, spheres and tubes, coloured from one shared
 * palette. Each builder fills a MeshBuilder of its own and returns the result of Take, so builders
 * share nothing but constants and can run in any order. Within a builder, order matters: a colour
 * or transform that is set applies to the shapes added after it, until it is changed or reset.
 * DefineGameMeshes pairs each builder with a name and hands both to the mesh library.
 */
#include "game/assets/GameMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshLibrary.h"

namespace game {

using engine::Color;
using engine::kPi;
using engine::LathePoint;
using engine::Mat4;
using engine::MeshBuilder;
using engine::MeshData;
using engine::MeshLibrary;
using engine::Quat;
using engine::Vec3;

namespace {

// Candy palette shared by the props.
constexpr Color kWhite{1.f, 1.f, 1.f};
constexpr Color kWaffleLight{0.96f, 0.72f, 0.42f};
constexpr Color kWaffleDark{0.85f, 0.55f, 0.28f};
constexpr Color kWaffleRim{1.f, 0.8f, 0.5f};
constexpr Color kWaffleInside{0.62f, 0.38f, 0.18f};
constexpr Color kCherryRed{0.9f, 0.06f, 0.16f};
constexpr Color kStem{0.42f, 0.58f, 0.16f};
constexpr Color kStrawberryRed{0.96f, 0.2f, 0.3f};
constexpr Color kSeed{1.f, 0.9f, 0.45f};
constexpr Color kLeaf{0.3f, 0.74f, 0.26f};
constexpr Color kCandyRed{0.96f, 0.24f, 0.34f};
constexpr Color kBiscuit{0.95f, 0.74f, 0.44f};
constexpr Color kBiscuitRidge{0.82f, 0.56f, 0.3f};
constexpr Color kPink{1.f, 0.52f, 0.72f};
constexpr Color kPalePink{1.f, 0.88f, 0.93f};
constexpr Color kSilver{0.84f, 0.86f, 0.92f};
constexpr Color kSkin{1.f, 0.8f, 0.66f};
constexpr Color kSprinkleColors[] = {
    {1.f, 0.4f, 0.7f}, {1.f, 0.9f, 0.3f}, {0.35f, 0.72f, 1.f}, {0.45f, 0.9f, 0.45f},
    {1.f, 0.6f, 0.2f}, {1.f, 1.f, 1.f},   {0.72f, 0.46f, 1.f},
};
constexpr Color kRainbow[] = {
    {1.f, 0.36f, 0.42f}, {1.f, 0.62f, 0.3f},    {1.f, 0.88f, 0.32f},   {0.46f, 0.86f, 0.46f},
    {0.36f, 0.72f, 1.f}, {0.48f, 0.52f, 0.96f}, {0.78f, 0.48f, 0.96f},
};

// Small fixed-seed generator: the same mesh on every run and platform.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : state(seed) {}
  // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The low 8 bits, the least
  // random ones in this kind of generator, are dropped; the 24 left fit a float exactly, so the
  // result is at least 0 and stays below 1.
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t state;
};

// Rotation taking +Y onto `dir`.
Quat UpTo(Vec3 dir) {
  Vec3 up{0, 1, 0};
  dir = dir.Normalized();
  float d = Dot(up, dir);
  // Close to parallel the cross product shrinks towards zero and gives no usable axis, so both
  // ends are handled apart: no turn here, a half turn about X for straight down.
  if (d > 0.9999f) return {};
  if (d < -0.9999f) return Quat::AxisAngle({1, 0, 0}, kPi);
  // The axis is at right angles to both vectors. For +X, d is 0 and the axis is -Z, so +Y makes a
  // quarter turn onto +X.
  return Quat::AxisAngle(Cross(up, dir), std::acos(d));
}

// The track is the engine's unit cube under its own name.
MeshData Track() { return MeshLibrary::Build("cube"); }

MeshData Block() {
  MeshBuilder b;
  const Color side{0.9f, 0.9f, 0.92f};
  // One colour per face; the white third entry is the lighter top.
  const Color faces[6] = {side, side, kWhite, {0.72f, 0.72f, 0.75f}, side, side};
  b.Box({0, 0, 0}, {1, 1, 1}, faces);
  return b.Take();
}

MeshData Cone() {
  MeshBuilder b;
  std::vector<LathePoint> profile;
  constexpr int kSideRings = 6;
  // Seven points make six bands up the side, from the tip at radius 0 to radius 0.38 at y = 0.9.
  for (int k = 0; k <= kSideRings; ++k) {
    float t = static_cast<float>(k) / kSideRings;
    profile.push_back({0.38f * t, 0.9f * t});
  }
  // The rolled rim: a ledge out, up, over, a little way down inside, then the floor.
  const LathePoint rim[] = {{0.38f, 0.9f},  {0.42f, 0.9f}, {0.42f, 0.9f}, {0.42f, 1.f},
                            {0.42f, 1.f},   {0.35f, 1.f},  {0.35f, 1.f},  {0.35f, 0.95f},
                            {0.35f, 0.95f}, {0.f, 0.95f}};
  profile.insert(profile.end(), std::begin(rim), std::end(rim));
  // Ring numbers here count the bands between distinct points: 0 to 5 are the side, 6 the ledge, 7
  // the outer wall, 8 the top, 9 the inner wall and 10, which is kSideRings + 4, the floor. A
  // change to the rim's points must keep that sum right. The 14 segments are an even number, so
  // the checks still alternate where the last segment meets the first.
  b.Lathe(profile, 14, [](int ring, int segment) {
    if (ring < kSideRings) return (ring + segment) % 2 == 0 ? kWaffleLight : kWaffleDark;
    return ring == kSideRings + 4 ? kWaffleInside : kWaffleRim;
  });
  return b.Take();
}

MeshData Cream() {
  MeshBuilder b;
  b.Lathe({{0, 0.02f}, {0.28f, 0.04f}, {0.22f, 0.4f}, {0.12f, 0.66f}, {0, 0.8f}}, 10);
  // A tube wound upward in a narrowing spiral. The spiral's radius stays above
  // the tube's so the tube never folds through the middle.
  std::vector<Vec3> path;
  // One radius for each path point; the two lists must grow together.
  std::vector<float> radii;
  constexpr int kPoints = 38;
  constexpr float kTurns = 2.4f;
  for (int i = 0; i < kPoints; ++i) {
    // Dividing by kPoints - 1 makes the last point land exactly on t = 1.
    float t = static_cast<float>(i) / (kPoints - 1);
    float a = t * kTurns * 2 * kPi;
    // Shrinks from 0.305 to 0.085. At the top the tube's radius is 0.13 * 0.55 = 0.0715, still
    // below 0.085; keep that margin when changing either formula.
    float r = 0.22f * (1 - t) + 0.085f;
    path.push_back({r * std::cos(a), 0.13f + 0.55f * t, r * std::sin(a)});
    // The tube swells out of the body at its start instead of ending in a cap.
    float swell = std::min(1.f, 0.15f + t * 9.f);
    // The swell starts at 0.15, a radius of about 0.02, and reaches its limit of 1 once t passes
    // 0.85 / 9, which is at the fifth point.
    radii.push_back(0.13f * (1 - 0.45f * t) * swell);
  }
  b.Tube(path, radii, 8);
  // The soft point on top.
  b.Lathe({{0, 0.62f}, {0.11f, 0.66f}, {0.095f, 0.77f}, {0.05f, 0.87f}, {0, 0.96f}}, 10);
  return b.Take();
}

MeshData Cherry() {
  MeshBuilder b;
  b.SetColor(kCherryRed);
  // Centre height equals the radius, so the ball rests on y = 0.
  b.Sphere({0, 0.15f, 0}, 0.15f, 10, 14);
  b.SetColor(kStem);
  // The stem starts at 0.27, below the ball's top at 0.3, so no gap shows between them.
  b.Tube({{0, 0.27f, 0}, {0.01f, 0.36f, 0}, {0.03f, 0.45f, 0}, {0.07f, 0.55f, 0}},
         {0.018f, 0.018f, 0.017f, 0.016f}, 6);
  return b.Take();
}

MeshData Strawberry() {
  MeshBuilder b;
  // Heights must rise from point to point: the seed placement below searches them in order and
  // divides by the difference of two neighbours.
  const std::vector<LathePoint> profile = {{0, 0},         {0.08f, 0.04f}, {0.16f, 0.12f},
                                           {0.22f, 0.24f}, {0.24f, 0.34f}, {0.21f, 0.42f},
                                           {0.12f, 0.47f}, {0, 0.48f}};
  b.SetColor(kStrawberryRed);
  b.Lathe(profile, 14);
  // Seeds on the surface, each turned to face outward.
  Scatter rnd(7);
  b.SetColor(kSeed);
  for (int i = 0; i < 24; ++i) {
    // Stays inside the profile's height range of 0 to 0.48, clear of the tip and the leaves.
    float y = rnd.Range(0.06f, 0.42f);
    // Starts at 1 so that k - 1 is a valid index; the search stops at the first point not below y,
    // or at the last point.
    size_t k = 1;
    while (k + 1 < profile.size() && profile[k].y < y) ++k;
    const LathePoint& lo = profile[k - 1];
    const LathePoint& hi = profile[k];
    // Radius of the surface at height y, interpolated along the edge. For y = 0.18 the edge runs
    // from (0.16, 0.12) to (0.22, 0.24), so r = 0.16 + 0.06 * 0.06 / 0.12 = 0.19.
    float r = lo.radius + (hi.radius - lo.radius) * (y - lo.y) / (hi.y - lo.y);
    float a = rnd.Range(0, 2 * kPi);
    // The edge's direction (radius, height) turned by a quarter, which points outward. Where the
    // berry widens upward the radius difference is positive, so the normal tips down.
    Vec3 slope{hi.y - lo.y, -(hi.radius - lo.radius), 0};
    // The angle is negated because a positive turn about Y takes +X towards -Z, while the seed's
    // position uses +sin(a) for z.
    Vec3 n = Quat::AxisAngle({0, 1, 0}, -a).Rotate(slope.Normalized());
    Vec3 p{r * std::cos(a), y, r * std::sin(a)};
    b.SetTransform(Mat4::TRS(p, UpTo(n), {1, 1, 1}));
    // Thinnest along Y, the axis UpTo lays on the normal, so the seed lies flat on the skin.
    b.Box({0, 0, 0}, {0.022f, 0.012f, 0.03f});
  }
  // Leaves splayed over the top and a short stalk.
  b.SetColor(kLeaf);
  for (int i = 0; i < 6; ++i) {
    // The right-hand turn acts first: it tips the leaf's outer end down by 0.35 radians, then the
    // other spreads the six leaves 60 degrees apart.
    Quat q = Quat::AxisAngle({0, 1, 0}, static_cast<float>(i) * kPi / 3) *
             Quat::AxisAngle({0, 0, 1}, -0.35f);
    b.SetTransform(Mat4::TRS({0, 0.47f, 0}, q, {1, 1, 1}));
    // Half its length off centre, so the inner end sits on the axis it turns about.
    b.Box({0.08f, 0, 0}, {0.16f, 0.015f, 0.07f});
  }
  // Without this the stalk would be tilted and raised with the last leaf.
  b.ResetTransform();
  b.Cylinder({0, 0.46f, 0}, 0.02f, 0.015f, 0.09f, 6);
  return b.Take();
}

MeshData Sprinkles() {
  MeshBuilder b;
  Scatter rnd(11);
  constexpr float kRadius = 0.4f, kHeight = 0.3f;
  for (int i = 0; i < 54; ++i) {
    // In radians, so the bits stop short of both the dome's rim at 0 and its pole at about 1.57.
    float elevation = rnd.Range(0.2f, 1.45f);
    float a = rnd.Range(0, 2 * kPi);
    Vec3 p{kRadius * std::cos(elevation) * std::cos(a), kHeight * std::sin(elevation),
           kRadius * std::cos(elevation) * std::sin(a)};
    // Normal of a flattened sphere: each coordinate over its squared half-axis. The plain
    // direction from the centre would be wrong because the height is 0.3 and the radius 0.4. UpTo
    // normalises it.
    Vec3 n{p.x / (kRadius * kRadius), p.y / (kHeight * kHeight), p.z / (kRadius * kRadius)};
    // The spin about Y acts first, so the stick turns within the surface and then is laid on the
    // dome.
    Quat q = UpTo(n) * Quat::AxisAngle({0, 1, 0}, rnd.Range(0, kPi));
    // Cycles through the palette by index, which takes no random draw; an extra draw in this loop
    // would move every later sprinkle.
    b.SetColor(kSprinkleColors[i % std::size(kSprinkleColors)]);
    b.SetTransform(Mat4::TRS(p, q, {1, 1, 1}));
    b.Box({0, 0, 0}, {0.09f, 0.024f, 0.024f});
  }
  return b.Take();
}

MeshData Straw() {
  MeshBuilder b;
  constexpr float kR = 0.05f;
  constexpr int kRings = 20;
  std::vector<LathePoint> profile = {{0, 0}, {kR, 0}};
  // Repeats the point (kR, 0) that ends the bottom cap; the top edge is repeated in the same way.
  for (int k = 0; k <= kRings; ++k) profile.push_back({kR, static_cast<float>(k) / kRings});
  profile.push_back({kR, 1});
  profile.push_back({0, 1});
  // Helical candy stripes; the caps stay white.
  b.Lathe(profile, 8, [](int ring, int segment) {
    // Ring 0 is the bottom cap, 1 to 20 the wall and 21 the top cap, again counting only bands
    // between distinct points.
    if (ring == 0 || ring > kRings) return kWhite;
    // Two red segments, then two white, shifted by one segment per ring, which makes the stripe
    // climb. The segment count of 8 is a multiple of 4, so the pattern closes around the straw.
    return (ring + segment) % 4 < 2 ? kCandyRed : kWhite;
  });
  return b.Take();
}

MeshData Biscuit() {
  MeshBuilder b;
  b.SetColor(kBiscuit);
  b.Box({0, 0.45f, 0}, {0.3f, 0.9f, 0.06f});
  // The wafer grid pressed into both faces.
  b.SetColor(kBiscuitRidge);
  // The body's faces are at z = 0.03 and -0.03. Each ridge spans 0.029 to 0.037 from the middle,
  // so it overlaps the body and its outer face never shares a plane with it.
  for (float z : {0.033f, -0.033f}) {
    for (float y : {0.15f, 0.35f, 0.55f, 0.75f}) b.Box({0, y, z}, {0.26f, 0.025f, 0.008f});
    for (float x : {-0.07f, 0.07f}) b.Box({x, 0.45f, z}, {0.025f, 0.82f, 0.008f});
  }
  return b.Take();
}

MeshData Lid() {
  MeshBuilder b;
  std::vector<LathePoint> profile = {
      {0, 0}, {0.47f, 0}, {0.47f, 0}, {0.47f, 0.04f}, {0.47f, 0.04f}};
  constexpr int kSteps = 8;
  for (int k = 0; k <= kSteps; ++k) {
    float phi = 0.5f * kPi * static_cast<float>(k) / kSteps;
    // A quarter circle from (0.44, 0.04) up to (0, 0.48). In float the cosine of a quarter turn is
    // not exactly 0, so the last radius is set by hand to close the top.
    profile.push_back({k == kSteps ? 0.f : 0.44f * std::cos(phi), 0.04f + 0.44f * std::sin(phi)});
  }
  b.Lathe(profile, 18);
  // Centred just above the dome's top, so the knob is partly sunk into it and reaches 0.53.
  b.Sphere({0, 0.49f, 0}, 0.04f, 6, 8);
  return b.Take();
}

MeshData Machine() {
  MeshBuilder b;
  // Posts 0.36 wide leave an opening from x = -1.22 to 1.22.
  for (float x : {-1.4f, 1.4f}) {
    b.SetColor(kPink);
    b.Box({x, 1.3f, 0}, {0.36f, 2.6f, 0.6f});
    b.SetColor(kPalePink);
    b.Box({x, 0.08f, 0}, {0.5f, 0.16f, 0.75f});
  }
  b.SetColor(kPalePink);
  b.Box({0, 2.95f, 0}, {3.2f, 0.7f, 0.9f});
  b.SetColor(kPink);
  // 0.02 larger than the beam in width and depth, so the stripe stands 0.01 proud instead of
  // sharing the beam's faces.
  b.Box({0, 2.95f, 0}, {3.22f, 0.18f, 0.92f});
  // The nozzle the cream comes out of: a silver funnel with a star-shaped tip.
  b.SetColor(kSilver);
  // Widens from 0.09 at y = 2.1 to 0.26 at y = 2.6, the beam's underside; the tip below fills 1.98
  // to 2.1.
  b.Cylinder({0, 2.1f, 0}, 0.09f, 0.26f, 0.5f, 14);
  b.Cylinder({0, 1.98f, 0}, 0.12f, 0.1f, 0.12f, 6);
  return b.Take();
}

MeshData Gate() {
  MeshBuilder b;
  constexpr float kHalf = 1.3f, kPost = 2.f, kR = 0.15f;
  std::vector<Vec3> path;
  for (int k = 0; k <= 8; ++k) path.push_back({-kHalf, kPost * static_cast<float>(k) / 8, 0});
  // Skips k = 0 and k = 16, which the tops of the posts already supply; repeating them would give
  // the tube segments of no length.
  for (int k = 1; k < 16; ++k) {
    // Runs from pi down to 0, so the path goes on from the left post over the top, at y = 3.3, to
    // the right one.
    float a = kPi - kPi * static_cast<float>(k) / 16;
    path.push_back({kHalf * std::cos(a), kPost + kHalf * std::sin(a), 0});
  }
  // Counts down so the path stays one continuous line to the right foot.
  for (int k = 8; k >= 0; --k) path.push_back({kHalf, kPost * static_cast<float>(k) / 8, 0});
  std::vector<float> radii(path.size(), kR);
  std::vector<Color> colors;
  // One colour per path point. There are 9 + 15 + 9 = 33 points, so both ends are white.
  for (size_t i = 0; i < path.size(); ++i) colors.push_back(i % 2 == 0 ? kWhite : kPalePink);
  b.Tube(path, radii, 8, colors);
  b.SetColor(kPalePink);
  for (float x : {-kHalf, kHalf}) b.Box({x, 0.1f, 0}, {0.42f, 0.2f, 0.42f});
  return b.Take();
}

MeshData Obstacle() {
  MeshBuilder b;
  b.SetColor(kWhite);
  for (float x : {-0.35f, 0.35f}) b.Box({x, 0.22f, 0}, {0.09f, 0.44f, 0.09f});
  for (int k = 0; k < 5; ++k) {
    b.SetColor(k % 2 == 0 ? kCandyRed : kWhite);
    // Five panels 0.2 wide, centred from -0.4 to 0.4, fill x = -0.5 to 0.5 without gaps; the even
    // ones are red, so both ends are red.
    b.Box({-0.4f + 0.2f * static_cast<float>(k), 0.625f, 0}, {0.2f, 0.45f, 0.12f});
  }
  return b.Take();
}

MeshData Rainbow() {
  MeshBuilder b;
  constexpr int kBands = static_cast<int>(std::size(kRainbow));
  for (int k = 0; k < kBands; ++k) {
    b.SetColor(kRainbow[k]);
    // Centre of band k: with seven bands, k = 3 lands on x = 0. The width follows the palette's
    // size, so another colour narrows the bands and the box stays one unit wide.
    b.Box({-0.5f + (static_cast<float>(k) + 0.5f) / kBands, 0, 0}, {1.f / kBands, 1, 1});
  }
  return b.Take();
}

MeshData Hand() {
  MeshBuilder b;
  b.SetColor(kSkin);
  // Wrist and a rounded palm.
  b.SetTransform(Mat4::TRS({0, 0.1f, 0}, {}, {0.15f, 0.14f, 0.1f}));
  // A unit sphere, stretched into an ellipsoid by the transform's scale.
  b.Sphere({0, 0, 0}, 1.f, 5, 8);
  b.SetTransform(Mat4::TRS({0.02f, 0.36f, 0}, {}, {0.27f, 0.25f, 0.13f}));
  b.Sphere({0, 0, 0}, 1.f, 7, 10);
  // The fingers and thumb are given in the hand's own coordinates, so the palm's scale must not
  // reach them.
  b.ResetTransform();
  // The pointing finger, straight up beside the thumb.
  b.Tube({{-0.14f, 0.5f, 0}, {-0.15f, 0.72f, 0}, {-0.15f, 0.96f, 0}}, {0.07f, 0.065f, 0.06f}, 8);
  b.Sphere({-0.15f, 0.96f, 0}, 0.06f, 5, 8);
  // The other three curled into the palm (the palm faces +Z).
  const float xs[] = {-0.01f, 0.11f, 0.22f};
  for (int i = 0; i < 3; ++i) {
    const float x = xs[i], r = 0.062f - 0.006f * static_cast<float>(i);
    const std::vector<Vec3> curl{{x, 0.52f, 0.f},        {x, 0.63f, 0.03f}, {x, 0.66f, 0.13f},
                                 {x, 0.58f, 0.2f},       {x, 0.48f, 0.17f}};
    b.Tube(curl, std::vector<float>(curl.size(), r), 8);
    // Balls of the tube's own radius round off both ends of the finger.
    b.Sphere(curl.front(), r, 3, 6);
    b.Sphere(curl.back(), r, 3, 6);
  }
  // The thumb folded over the curled fingers.
  const std::vector<Vec3> thumb{{-0.22f, 0.26f, 0.04f}, {-0.3f, 0.38f, 0.09f}, {-0.2f, 0.5f, 0.17f},
                                {-0.06f, 0.52f, 0.2f}};
  b.Tube(thumb, {0.075f, 0.07f, 0.065f, 0.06f}, 8);
  b.Sphere(thumb.back(), 0.06f, 3, 6);
  return b.Take();
}

// A glassy ball of radius 1 around the origin (drawn see-through by its colour's
// alpha; the track hides its lower half) with a bright ring where it meets y = 0.
MeshData ShieldBubble() {
  MeshBuilder b;
  b.SetColor({0.7f, 0.95f, 1.f});
  b.Sphere({0, 0, 0}, 1.f, 10, 20);
  b.SetColor(kWhite);
  // The ring's tube is thicker than its lift of 0.02, so it reaches from y = -0.04 to 0.08 and
  // crosses the track's surface.
  b.Torus({0, 0.02f, 0}, 1.f, 0.06f, 28, 5);
  return b.Take();
}

// Three rings on y = 0 (radii 0.8, 1.15, 1.5) in the red and silver of a
// magnet's poles: the field around the stack.
MeshData MagnetField() {
  MeshBuilder b;
  constexpr int kArcs = 6;
  for (float r : {0.8f, 1.15f, 1.5f}) {
    for (int i = 0; i < kArcs; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / kArcs, step = 2 * kPi / kArcs;
      std::vector<Vec3> path;
      for (int k = 0; k <= 4; ++k) {
        // Each arc covers 72% of its 60 degree share, which leaves a gap of about 17 degrees
        // before the next.
        const float t = a + step * 0.72f * static_cast<float>(k) / 4;
        path.push_back({r * std::cos(t), 0, r * std::sin(t)});
      }
      // Six arcs, an even number, so the colours also alternate across the ring's start.
      b.SetColor(i % 2 ? kSilver : kCandyRed);
      b.Tube(path, std::vector<float>(path.size(), 0.05f), 4);
    }
  }
  return b.Take();
}

}  // namespace

void DefineGameMeshes() {
  struct Named {
    const char* name;
    // A plain function pointer, so a builder can take no arguments and carry no state.
    MeshData (*build)();
  };
  // In the order their ids have always had, after the engine's own meshes.
  const Named all[] = {{"cone", Cone},         {"cream", Cream},       {"cherry", Cherry},
                       {"strawberry", Strawberry}, {"sprinkles", Sprinkles}, {"straw", Straw},
                       {"biscuit", Biscuit},   {"lid", Lid},           {"machine", Machine},
                       {"gate", Gate},         {"obstacle", Obstacle}, {"track", Track},
                       {"rainbow", Rainbow},   {"block", Block},       {"hand", Hand},
                       {"shield_bubble", ShieldBubble}, {"magnet_field", MagnetField}};
  // Ids follow the table's order, so a new mesh belongs at the end; one put in the middle would
  // shift the ids after it.
  for (const Named& n : all) MeshLibrary::Define(n.name, n.build);
}

}  // namespace game
