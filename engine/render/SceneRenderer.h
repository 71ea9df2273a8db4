#pragma once
// Turns the live scenes into a RenderFrame: the mesh renderers of active
// objects, enabled 3D texts as labels (camera-facing ones drawn in front of
// everything, flat ones depth-tested), the trails and particle bursts that are
// playing, the main camera, the sky of the scene's render settings and the UI's
// draw list. It reads components only and needs no GL, so it also runs headless
// (tests, benchmarks). The frame's vectors are reused from call to call, so a
// steady scene gathers without allocating.
//
// Handedness: the game's axes are x right, y up, z forward, and a camera looks
// along its own +z. The view flips z so that view space is the usual one
// (looking down -z) with x still to the right; the renderer copes with the
// mirrored transform (it turns the triangle winding around).

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Interned.h"
#include "engine/core/Math.h"
#include "engine/render/RenderFrame.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Camera;
class Engine;
class GameObject;
class MeshLibrary;
class MeshRenderer;
class Scene;
class TextMesh;
class Transform;
struct Material;

/// What the last Gather found.
struct SceneRenderStats {
  int meshes = 0;
  int labels = 0;        // labels kept after culling
  int culledLabels = 0;  // labels outside the view, left out
  int trails = 0;
  int particles = 0;
  int uiItems = 0;
  bool hasCamera = false;  // false: no active camera, a default view was used
};

struct SceneRendererOptions {
  /// Distance fog toward the horizon colour, in world units from the camera;
  /// off while end <= start.
  float fogStart = 70.f;
  float fogEnd = 160.f;
};

class SceneRenderer {
 public:
  /// Reads `engine`'s scenes and services; `meshes` names the meshes and must
  /// outlive this object.
  SceneRenderer(Engine& engine, const MeshLibrary& meshes, SceneRendererOptions options = {});

  /// Fills `frame` with what the scenes show in a viewport of that many pixels.
  /// Everything in `frame` is replaced; its storage is reused.
  void Gather(int viewportWidth, int viewportHeight, RenderFrame& frame);
  /// Adds draws that belong to no object (a world's scenery around the scene's
  /// own objects) to every frame gathered from now on, after the scene's meshes.
  /// They are drawn only: nothing in the scenes sees them. Empty: none.
  using Decorator = std::function<void(Engine&, RenderFrame&)>;
  static void SetDecorator(Decorator decorator);

  /// Counts of the last Gather.
  const SceneRenderStats& Stats() const { return stats; }

  /// The view a camera component on `transform` gives for a viewport of that size.
  static RenderCamera CameraFor(const Transform& transform, const Camera& camera, int viewportWidth,
                                int viewportHeight);
  /// Where a world point lands in the camera's viewport, in pixels from the
  /// bottom-left corner. False for a point behind the camera.
  static bool WorldToScreen(const RenderCamera& camera, Vec3 world, Vec2& pixel);
  /// Appends the UI's draw list as renderer items (rects and texts in pixels).
  /// Built-in sprite names shape a flat rect: "circle" (round ends, a disc when
  /// square), "rounded" (soft corners); other names draw it flat.
  static void AppendUi(const UiDrawList& list, std::vector<UiDraw>& out);

 private:
  // The mesh id and shape matrix of one renderer, kept by its handle slot so a
  // name is looked up and a shape built once, not every frame.
  struct MeshSlot {
    uint32_t generation = 0;
    SharedText name;
    MeshId id = kNoMesh;
    Vec3 offset, rotation, scale{1, 1, 1};
    bool identity = true;
    Mat4 shape;
  };

  void Walk(const GameObject& go, RenderFrame& frame);
  void AddMesh(const MeshRenderer& renderer, RenderFrame& frame);
  void AddLabel(const TextMesh& text, RenderFrame& frame);
  MeshSlot& SlotFor(const MeshRenderer& renderer);
  void SetCamera(int viewportWidth, int viewportHeight, RenderFrame& frame);
  void CullLabels(RenderFrame& frame);
  void GatherSky(RenderFrame& frame);
  void GatherEffects(RenderFrame& frame);
  void GatherUi(int viewportWidth, int viewportHeight, RenderFrame& frame);

  Engine& engine;
  const MeshLibrary& meshes;
  SceneRendererOptions options;
  SceneRenderStats stats;

  std::vector<MeshSlot> meshSlots;
  std::set<std::string, std::less<>> unknownMeshes;  // logged once each
  int labelCount = 0;  // labels filled so far this frame (the vector keeps spares)
  int trailCount = 0;
  const Camera* camera = nullptr;  // first main camera found by this frame's walk
  const Camera* anyCamera = nullptr;
  float outlineScale = 1.f;  // outline pixels per reference pixel this frame
  float tanHalfFov = 0.f, aspect = 1.f, cullNear = 0.f, cullFar = 0.f;

  std::string skyPath;  // the sky material last looked up
  const Material* sky = nullptr;
};

}  // namespace engine
