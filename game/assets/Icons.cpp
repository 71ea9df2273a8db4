#include "game/assets/Icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/ui/SpriteLibrary.h"

namespace game {

namespace {

struct P {
  float x, y;
};
struct Rgba {
  float r, g, b, a;
};

float Length(P p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// Signed distances in icon units (the icon spans -0.5..0.5; y up), negative inside.
float Circle(P p, float r) { return Length(p) - r; }

float RoundedBox(P p, P half, float radius) {
  const float qx = std::abs(p.x) - half.x + radius, qy = std::abs(p.y) - half.y + radius;
  const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
  return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float Segment(P p, P a, P b) {
  const P pa{p.x - a.x, p.y - a.y}, ba{b.x - a.x, b.y - a.y};
  const float h = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.f, 1.f);
  return Length({pa.x - ba.x * h, pa.y - ba.y * h});
}

// A closed polygon's signed distance (winding test for the sign).
float Polygon(P p, const std::vector<P>& v) {
  float d = 1e9f;
  bool inside = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    d = std::min(d, Segment(p, v[j], v[i]));
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  return inside ? -d : d;
}

// Paints a picture pixel by pixel: `shade` gives the colour of a point, layered
// from shapes; the edges are smoothed over one pixel by the distances' coverage.
engine::Picture Paint(int size, const std::function<Rgba(P, float)>& shade) {
  engine::Picture picture;
  picture.width = picture.height = size;
  picture.rgba.resize(static_cast<size_t>(size) * size * 4);
  const float pixel = 1.f / static_cast<float>(size);
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      const P p{(static_cast<float>(col) + 0.5f) * pixel - 0.5f, 0.5f - (static_cast<float>(row) + 0.5f) * pixel};
      const Rgba c = shade(p, pixel);
      uint8_t* out = &picture.rgba[(static_cast<size_t>(row) * size + col) * 4];
      out[0] = static_cast<uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f + 0.5f);
      out[1] = static_cast<uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f + 0.5f);
      out[2] = static_cast<uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f + 0.5f);
      out[3] = static_cast<uint8_t>(std::clamp(c.a, 0.f, 1.f) * 255.f + 0.5f);
    }
  return picture;
}

// How much of a pixel lies inside a shape at signed distance d.
float Cover(float d, float pixel) { return std::clamp(0.5f - d / pixel, 0.f, 1.f); }

// Straight-alpha "over": `top` with coverage `a` over `base`.
Rgba Over(Rgba base, Rgba top, float a) {
  a *= top.a;
  const float outA = a + base.a * (1 - a);
  if (outA <= 0) return {0, 0, 0, 0};
  auto mix = [&](float t, float b) { return (t * a + b * base.a * (1 - a)) / outA; };
  return {mix(top.r, base.r), mix(top.g, base.g), mix(top.b, base.b), outA};
}

float GearDistance(P p) {
  float d = Circle(p, 0.29f);
  constexpr int kTeeth = 8;
  for (int i = 0; i < kTeeth; ++i) {
    const float angle = static_cast<float>(i) * 6.2831853f / kTeeth;
    const float c = std::cos(angle), s = std::sin(angle);
    const P local{c * p.x + s * p.y, -s * p.x + c * p.y};
    d = std::min(d, RoundedBox({local.x - 0.33f, local.y}, {0.1f, 0.075f}, 0.03f));
  }
  return std::max(d, -Circle(p, 0.12f));
}

std::vector<P> ShieldOutline(float inset) {
  std::vector<P> v;
  constexpr int kSide = 24;
  // The right side from the top corner down to the point, then the left side back up.
  for (int i = 0; i <= kSide; ++i) {
    const float t = static_cast<float>(i) / kSide;
    v.push_back({(0.34f - inset) * std::sqrt(std::max(0.f, 1 - std::pow(t, 2.4f))), 0.34f - inset - (0.76f - 1.6f * inset) * t});
  }
  for (int i = kSide - 1; i >= 0; --i) v.push_back({-v[static_cast<size_t>(i)].x, v[static_cast<size_t>(i)].y});
  // The top edge bows up a little in the middle.
  v.push_back({0, 0.40f - inset});
  return v;
}

float MagnetPath(P p) {
  const P centre{0, 0.04f};
  constexpr float kRadius = 0.23f;
  if (p.y < centre.y) return std::abs(Length({p.x - centre.x, p.y - centre.y}) - kRadius);
  return std::min(Segment(p, {-kRadius, centre.y}, {-kRadius, 0.38f}), Segment(p, {kRadius, centre.y}, {kRadius, 0.38f}));
}

}  // namespace

engine::Picture DrawGearIcon(int size) {
  return Paint(size, [](P p, float pixel) {
    return Over({1, 1, 1, 0}, {1, 1, 1, 1}, Cover(GearDistance(p), pixel));
  });
}

engine::Picture DrawShieldIcon(int size) {
  const std::vector<P> outer = ShieldOutline(0), inner = ShieldOutline(0.055f);
  return Paint(size, [&](P p, float pixel) {
    const float dOuter = Polygon(p, outer), dInner = Polygon(p, inner);
    Rgba c{0.12f, 0.25f, 0.55f, 0};
    c = Over(c, {0.12f, 0.25f, 0.55f, 1}, Cover(dOuter - 0.018f, pixel));  // dark edge
    c = Over(c, {1, 1, 1, 1}, Cover(dOuter, pixel));                        // white rim
    const float shade = 0.5f + p.y;  // lighter at the top
    c = Over(c, {0.2f + 0.2f * shade, 0.5f + 0.25f * shade, 0.95f, 1}, Cover(dInner, pixel));
    // The left half catches the light.
    c = Over(c, {0.55f, 0.8f, 1, 1}, Cover(std::max(dInner, p.x), pixel) * 0.6f);
    return c;
  });
}

engine::Picture DrawMagnetIcon(int size) {
  return Paint(size, [](P p, float pixel) {
    const float body = MagnetPath(p) - 0.1f;
    Rgba c{0.35f, 0.08f, 0.12f, 0};
    c = Over(c, {0.35f, 0.08f, 0.12f, 1}, Cover(body - 0.02f, pixel));  // dark edge
    const bool tip = p.y > 0.22f;
    const Rgba fill = tip ? Rgba{0.88f, 0.9f, 0.95f, 1} : Rgba{0.92f, 0.2f, 0.25f, 1};
    c = Over(c, fill, Cover(body, pixel));
    // A thin dark line where the red meets the silver tips.
    c = Over(c, {0.35f, 0.08f, 0.12f, 1}, Cover(std::max(body, std::abs(p.y - 0.22f) - 0.012f), pixel));
    return c;
  });
}

void RegisterGameIcons() {
  engine::SpriteLibrary& sprites = engine::SpriteLibrary::Shared();
  if (sprites.Find("gear")) return;
  constexpr int kSize = 192;
  sprites.Register("gear", DrawGearIcon(kSize));
  sprites.Register("shield", DrawShieldIcon(kSize));
  sprites.Register("magnet", DrawMagnetIcon(kSize));
}

}  // namespace game
