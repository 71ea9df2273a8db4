#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/content/ContentLibrary.h"
#include "engine/content/Material.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/EffectsSystem.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/Outline.h"
#include "engine/render/components/ParticleBurst.h"
#include "engine/render/components/RenderSettings.h"
#include "engine/render/components/TextMesh.h"
#include "engine/render/components/TrailRenderer.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Where the view stands when the scene has no camera: behind the start of the
// track, looking along it, so a scene without one still shows something.
constexpr Vec3 kDefaultEye{0, 6.5f, -14};
constexpr Vec3 kDefaultEuler{22, 0, 0};
constexpr float kDefaultFov = 60.f, kDefaultNear = 0.3f, kDefaultFar = 500.f;

// Labels whose letters would be smaller than this on screen are left out.
constexpr float kMinLabelPixels = 3.f;

// Outline widths are given in pixels of a screen this tall.
constexpr float kOutlineReferenceHeight = 1920.f;

// Confetti fades over the last part of its life instead of vanishing.
constexpr float kParticleFadeTime = 0.4f;

SceneRenderer::Decorator& TheDecorator() {
  static SceneRenderer::Decorator decorator;
  return decorator;
}

bool IsIdentityShape(const MeshLook& r) {
  return r.offset == Vec3{} && r.meshRotation == Vec3{} && r.meshScale == Vec3{1, 1, 1};
}

float MaxAxisScale(const Mat4& m) {
  auto len = [&](int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
  };
  return std::max({len(0), len(1), len(2)});
}

RenderCamera MakeCamera(Vec3 eye, Quat rotation, float fovDegrees, float nearClip, float farClip,
                        int width, int height) {
  // Rows of the view: the camera's right and up, and its back (the flipped
  // forward) so that view space looks down -z with x still to the right.
  const Vec3 right = rotation.Rotate({1, 0, 0});
  const Vec3 up = rotation.Rotate({0, 1, 0});
  const Vec3 forward = rotation.Rotate({0, 0, 1});
  RenderCamera c;
  Mat4& v = c.view;
  // clang-format off
  v.m[0] = right.x;    v.m[4] = right.y;    v.m[8] = right.z;
  v.m[1] = up.x;       v.m[5] = up.y;       v.m[9] = up.z;
  v.m[2] = -forward.x; v.m[6] = -forward.y; v.m[10] = -forward.z;
  v.m[3] = 0;          v.m[7] = 0;          v.m[11] = 0;
  v.m[12] = -Dot(right, eye);
  v.m[13] = -Dot(up, eye);
  v.m[14] = Dot(forward, eye);
  v.m[15] = 1;
  // clang-format on
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
  c.projection = Mat4::Perspective(fovDegrees * kDegToRad, aspect, nearClip, farClip);
  c.position = eye;
  c.viewportWidth = width;
  c.viewportHeight = height;
  return c;
}

void SplitAlignment(TextAlignment a, TextAlign& h, TextVAlign& v) {
  // clang-format off
  switch (a) {
    case TextAlignment::UpperLeft: h = TextAlign::Left; v = TextVAlign::Top; break;
    case TextAlignment::UpperCenter: h = TextAlign::Center; v = TextVAlign::Top; break;
    case TextAlignment::UpperRight: h = TextAlign::Right; v = TextVAlign::Top; break;
    case TextAlignment::MiddleLeft: h = TextAlign::Left; v = TextVAlign::Middle; break;
    case TextAlignment::MiddleCenter: h = TextAlign::Center; v = TextVAlign::Middle; break;
    case TextAlignment::MiddleRight: h = TextAlign::Right; v = TextVAlign::Middle; break;
    case TextAlignment::LowerLeft: h = TextAlign::Left; v = TextVAlign::Bottom; break;
    case TextAlignment::LowerCenter: h = TextAlign::Center; v = TextVAlign::Bottom; break;
    case TextAlignment::LowerRight: h = TextAlign::Right; v = TextVAlign::Bottom; break;
  }
  // clang-format on
}

}  // namespace

SceneRenderer::SceneRenderer(Engine& engine, const MeshLibrary& meshes,
                             SceneRendererOptions options)
    : engine(engine), meshes(meshes), options(options) {}

void SceneRenderer::Gather(int viewportWidth, int viewportHeight, RenderFrame& frame) {
  stats = {};
  frame.meshes.clear();
  labelCount = 0;
  trailCount = 0;
  camera = anyCamera = nullptr;
  outlineScale = static_cast<float>(viewportHeight) / kOutlineReferenceHeight;

  for (Scene* scene : {&engine.scenes.Persistent(), &engine.scenes.Active()})
    for (const GameObject* root : scene->Roots()) Walk(*root, frame);
  frame.labels.resize(static_cast<size_t>(labelCount));
  if (const Decorator& decorate = TheDecorator()) decorate(engine, frame);

  SetCamera(viewportWidth, viewportHeight, frame);
  CullLabels(frame);
  GatherSky(frame);
  GatherEffects(frame);
  GatherUi(viewportWidth, viewportHeight, frame);

  frame.fog.start = options.fogStart;
  frame.fog.end = options.fogEnd;
  stats.meshes = static_cast<int>(frame.meshes.size());
  stats.labels = static_cast<int>(frame.labels.size());
}

void SceneRenderer::SetDecorator(Decorator decorator) { TheDecorator() = std::move(decorator); }

void SceneRenderer::Walk(const GameObject& go, RenderFrame& frame) {
  // Inactive objects hide their whole subtree.
  if (!go.ActiveSelf() || go.IsDestroyed()) return;
  for (const auto& c : go.Components()) {
    if (c->IsDestroyed() || !c->Enabled()) continue;
    // By registered type name: a dynamic_cast per component costs a third of
    // the walk, and these component types have no subclasses.
    const std::string_view type = c->TypeName();
    if (type == MeshRenderer::kTypeName) {
      AddMesh(static_cast<const MeshRenderer&>(*c), frame);
    } else if (type == TextMesh::kTypeName) {
      AddLabel(static_cast<const TextMesh&>(*c), frame);
    } else if (type == Camera::kTypeName) {
      const auto* cam = static_cast<const Camera*>(c.get());
      if (!anyCamera) anyCamera = cam;
      if (!camera && cam->main) camera = cam;
    }
  }
  for (const Transform* child : go.GetTransform().Children()) Walk(child->GetGameObject(), frame);
}

SceneRenderer::MeshSlot& SceneRenderer::SlotFor(const MeshRenderer& renderer) {
  const Handle h = renderer.GetHandle();
  if (h.slot >= meshSlots.size()) meshSlots.resize(h.slot + 1);
  MeshSlot& slot = meshSlots[h.slot];
  const MeshLook& look = renderer.Look();
  if (slot.generation != h.generation || slot.name != look.mesh) {
    slot.generation = h.generation;
    slot.name = look.mesh;
    slot.id = meshes.Find(look.mesh.str());
    if (slot.id == kNoMesh && unknownMeshes.insert(look.mesh.str()).second)
      Log::Error("render: ", renderer.GetGameObject().Path(), ": no mesh named '", look.mesh,
                 "'");
  }
  if (!(slot.offset == look.offset && slot.rotation == look.meshRotation && slot.scale == look.meshScale)) {
    slot.offset = look.offset;
    slot.rotation = look.meshRotation;
    slot.scale = look.meshScale;
    slot.identity = IsIdentityShape(look);
    slot.shape = Mat4::TRS(slot.offset, Quat::FromEuler(slot.rotation), slot.scale);
  }
  return slot;
}

void SceneRenderer::AddMesh(const MeshRenderer& renderer, RenderFrame& frame) {
  if (renderer.GetColor().a <= 0) return;
  const MeshSlot& slot = SlotFor(renderer);
  if (slot.id == kNoMesh) return;
  MeshDraw& d = frame.meshes.emplace_back();
  d.mesh = slot.id;
  d.color = renderer.GetColor();
  if (const Outline* o = renderer.outline.Get(); o && o->IsActiveAndEnabled()) {
    d.outline.enabled = true;
    d.outline.color = o->color;
    d.outline.widthPx = std::max(1.f, o->width * outlineScale);
    d.outline.visibleOnly = o->mode == Outline::Mode::OutlineVisible;
  }
  const Mat4& world = renderer.GetTransform().LocalToWorld();
  d.model = slot.identity ? world : world * slot.shape;
}

void SceneRenderer::AddLabel(const TextMesh& text, RenderFrame& frame) {
  if (text.text.empty() || text.color.a <= 0 || text.characterSize <= 0) return;
  if (static_cast<size_t>(labelCount) == frame.labels.size()) frame.labels.emplace_back();
  LabelDraw& l = frame.labels[static_cast<size_t>(labelCount++)];
  const Transform& t = text.GetTransform();
  l.text = text.text;
  l.color = text.color;
  l.faceCamera = text.billboard;
  // A label that turns to the camera marks something (the stack's money, the
  // best run) and stays readable in front of it; flat texts are part of their
  // object and hide behind what stands before it.
  l.depthTest = !text.billboard;
  const bool offset = !(text.offset == Vec3{});
  l.position = offset ? t.TransformPoint(text.offset) : t.Position();
  if (text.billboard) {
    // A billboard keeps only the object's size, not its turn.
    l.height = text.characterSize * std::fabs(t.LossyScale().y);
  } else {
    l.model = offset ? t.LocalToWorld() * Mat4::TRS(text.offset, Quat{}, {1, 1, 1}) : t.LocalToWorld();
    l.height = text.characterSize;
  }
}

void SceneRenderer::SetCamera(int viewportWidth, int viewportHeight, RenderFrame& frame) {
  const Camera* c = camera ? camera : anyCamera;
  stats.hasCamera = c != nullptr;
  float fov = kDefaultFov, nearClip = kDefaultNear, farClip = kDefaultFar;
  if (c) {
    fov = c->fieldOfView;
    nearClip = c->nearClip;
    farClip = c->farClip;
    frame.camera = CameraFor(c->GetTransform(), *c, viewportWidth, viewportHeight);
  } else {
    frame.camera = MakeCamera(kDefaultEye, Quat::FromEuler(kDefaultEuler), fov, nearClip, farClip,
                              viewportWidth, viewportHeight);
  }
  tanHalfFov = std::tan(fov * kDegToRad * 0.5f);
  aspect = viewportHeight > 0 ? static_cast<float>(viewportWidth) / viewportHeight : 1.f;
  cullNear = nearClip;
  cullFar = farClip;
}

void SceneRenderer::CullLabels(RenderFrame& frame) {
  // Each label is a sphere around its text's middle, tested against the view
  // frustum; the score stage's hundreds of numbers are mostly out of view, or
  // too far away to read during the run.
  const Mat4& view = frame.camera.view;
  const float viewHeight = static_cast<float>(frame.camera.viewportHeight);
  const float tx = tanHalfFov * aspect, ty = tanHalfFov;
  const float sx = std::sqrt(1 + tx * tx), sy = std::sqrt(1 + ty * ty);
  size_t kept = 0;
  for (size_t i = 0; i < frame.labels.size(); ++i) {
    LabelDraw& l = frame.labels[i];
    const float scale = l.faceCamera ? 1.f : MaxAxisScale(l.model);
    const float r = l.height * scale * (0.35f * static_cast<float>(l.text.size()) + 0.5f);
    const Vec3 v = view.TransformPoint(l.position);
    const float depth = -v.z;
    // Text smaller than a couple of pixels cannot be read; it would only speckle.
    const float pixels = depth > 0 ? l.height * scale / (2 * depth * ty) * viewHeight : 1e9f;
    const bool outside = depth < cullNear - r || depth > cullFar + r ||
                         std::fabs(v.x) - depth * tx > r * sx ||
                         std::fabs(v.y) - depth * ty > r * sy || pixels < kMinLabelPixels;
    if (outside) {
      ++stats.culledLabels;
      continue;
    }
    if (kept != i) std::swap(frame.labels[kept], l);
    ++kept;
  }
  frame.labels.resize(kept);
}

void SceneRenderer::GatherSky(RenderFrame& frame) {
  frame.sky = SkyGradient{};
  const RenderSettings* settings = RenderSettings::Active.Get();
  ContentLibrary* content = engine.Find<ContentLibrary>();
  if (!settings || !content || settings->skybox.empty()) return;
  if (settings->skybox != skyPath) {
    skyPath = settings->skybox;
    sky = content->FindMaterial(skyPath);
    if (sky && !sky->isSky) Log::Error("render: material '", skyPath, "' is not a sky");
  }
  if (sky && sky->isSky) frame.sky = {sky->skyTop, sky->skyHorizon, sky->skyBottom};
}

void SceneRenderer::GatherEffects(RenderFrame& frame) {
  frame.particles.clear();
  const EffectsSystem* fx = engine.Find<EffectsSystem>();
  if (fx) {
    for (const TrailRenderer* trail : fx->Trails()) {
      if (!trail->IsActiveAndEnabled() || trail->Points().size() < 2) continue;
      if (static_cast<size_t>(trailCount) == frame.trails.size()) frame.trails.emplace_back();
      TrailDraw& d = frame.trails[static_cast<size_t>(trailCount++)];
      d.points.clear();
      for (const TrailRenderer::Point& p : trail->Points()) d.points.push_back(p.position);
      d.width = trail->width;
      d.color = trail->color;
    }
    for (const ParticleBurst* burst : fx->Bursts()) {
      if (!burst->IsActiveAndEnabled()) continue;
      for (const ParticleBurst::Particle& p : burst->Particles()) {
        ParticleDraw& d = frame.particles.emplace_back();
        // Each piece's own phase, from its heading across the ground: gravity and
        // drag never turn it, so it stays the same for the piece's whole life.
        const float phase = std::atan2(p.velocity.z, p.velocity.x) * 7.f;
        d.position = p.position;
        // Confetti turns as it falls and seems to flip (its size breathes).
        d.rotation = phase + p.age * 5.f;
        d.size = burst->size * (0.65f + 0.35f * std::fabs(std::cos(phase + p.age * 7.f)));
        d.color = p.color;
        d.color.a *= std::clamp((burst->lifetime - p.age) / kParticleFadeTime, 0.f, 1.f);
      }
    }
  }
  frame.trails.resize(static_cast<size_t>(trailCount));
  stats.trails = trailCount;
  stats.particles = static_cast<int>(frame.particles.size());
}

void SceneRenderer::GatherUi(int viewportWidth, int viewportHeight, RenderFrame& frame) {
  frame.ui.clear();
  UiSystem* ui = engine.Find<UiSystem>();
  if (!ui) return;
  AppendUi(ui->BuildDrawList(viewportWidth, viewportHeight), frame.ui);
  stats.uiItems = static_cast<int>(frame.ui.size());
}

void SceneRenderer::AppendUi(const UiDrawList& list, std::vector<UiDraw>& out) {
  // Rotation is not drawn: the game's UI turns nothing, so a rect is drawn
  // upright where its unrotated rect lies.
  for (const UiDrawItem& item : list.items) {
    if (item.kind == UiDrawItem::Kind::Rect) {
      UiRectDraw r;
      r.rect = {item.x, item.y, item.width, item.height};
      r.color = item.color;
      r.texture = item.texture;
      r.picture = item.picture;
      const float amount = std::clamp(item.fillAmount, 0.f, 1.f);
      if (item.fillMethod == FillMethod::Horizontal) {
        r.fill = amount;
      } else {
        // Vertical fills grow from the bottom; a radial fill is shown the same way.
        r.rect.height *= amount;
      }
      const float shortSide = std::min(item.width, item.height);
      if (item.sprite == "circle")
        r.cornerRadiusPx = shortSide * 0.5f;
      else if (item.sprite == "rounded")
        r.cornerRadiusPx = shortSide * 0.25f;
      out.emplace_back(r);
    } else {
      UiTextDraw t;
      t.text = item.text;
      t.rect = {item.x, item.y, item.width, item.height};
      t.fontPx = item.fontSize;
      t.color = item.color;
      t.wrap = true;
      SplitAlignment(item.alignment, t.align, t.vAlign);
      // Light text gets a soft drop shadow so it reads over the bright sky and track.
      const float luma = 0.3f * item.color.r + 0.59f * item.color.g + 0.11f * item.color.b;
      if (luma > 0.6f) {
        t.shadowColor = {0.25f, 0.1f, 0.2f, 0.45f * item.color.a};
        const float offset = std::max(1.f, std::round(item.fontSize * 0.05f));
        t.shadowOffsetPx = {0, -offset};
      }
      out.emplace_back(std::move(t));
    }
  }
}

RenderCamera SceneRenderer::CameraFor(const Transform& transform, const Camera& camera,
                                      int viewportWidth, int viewportHeight) {
  return MakeCamera(transform.Position(), transform.Rotation(), camera.fieldOfView, camera.nearClip,
                    camera.farClip, viewportWidth, viewportHeight);
}

bool SceneRenderer::WorldToScreen(const RenderCamera& camera, Vec3 world, Vec2& pixel) {
  const Mat4 vp = camera.projection * camera.view;
  const float* m = vp.m;
  const float x = m[0] * world.x + m[4] * world.y + m[8] * world.z + m[12];
  const float y = m[1] * world.x + m[5] * world.y + m[9] * world.z + m[13];
  const float w = m[3] * world.x + m[7] * world.y + m[11] * world.z + m[15];
  if (w <= 1e-6f) return false;
  pixel = {(x / w * 0.5f + 0.5f) * static_cast<float>(camera.viewportWidth),
           (y / w * 0.5f + 0.5f) * static_cast<float>(camera.viewportHeight)};
  return true;
}

}  // namespace engine
