/*
 * Lays out canvases, routes the pointer to buttons and flattens the object hierarchy into a draw
 * list. Layout writes positions from parent rects downwards; hit testing and drawing read them
 * back from world matrices, so both depend on the latest Layout call. They walk the tree in the
 * same depth-first order, which is why the element drawn last is the one hit. The screen size is
 * shared: the input or BuildDrawList sets it, and layout, hit tests and scale factors all use it.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputState.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// An element's placement in canvas pixels, read from its world matrix: the
// pivot, its x and y axes (scale and rotation in the canvas plane).
struct Placement {
  Vec2 origin, axisX, axisY;
  // The matrix is column-major: elements 0–1 and 4–5 hold the x and y axes, 12–13 the translation.
  // Depth is dropped.
  explicit Placement(const Transform& t) {
    const Mat4& m = t.LocalToWorld();
    origin = {m.m[12], m.m[13]};
    axisX = {m.m[0], m.m[1]};
    axisY = {m.m[4], m.m[5]};
  }
  // The point in the element's own space; false when the element is squashed flat.
  bool ToLocal(Vec2 p, Vec2& out) const {
    // Solves p = origin + axisX × out.x + axisY × out.y by Cramer's rule. With axes (2, 0) and (0,
    // 2) and d = (10, 4), det is 4 and the result (5, 2).
    const float det = axisX.x * axisY.y - axisX.y * axisY.x;
    if (std::fabs(det) < 1e-9f) return false;
    const Vec2 d = p - origin;
    out = {(d.x * axisY.y - d.y * axisY.x) / det, (axisX.x * d.y - axisX.y * d.x) / det};
    return true;
  }
};

// An enabled Button counts without any raycastTarget flag and even when it is not interactable, so
// it still blocks what lies beneath it.
bool IsRaycastTarget(const GameObject& go) {
  if (auto* b = go.GetComponent<Button>(); b && b->IsActiveAndEnabled()) return true;
  if (auto* i = go.GetComponent<Image>(); i && i->raycastTarget && i->IsActiveAndEnabled())
    return true;
  if (auto* t = go.GetComponent<Text>(); t && t->raycastTarget && t->IsActiveAndEnabled())
    return true;
  return false;
}

bool Covers(const GameObject& go, Vec2 canvasPoint) {
  const RectTransform* rt = go.GetComponent<RectTransform>();
  if (!rt) return false;
  Vec2 local;
  if (!Placement(go.GetTransform()).ToLocal(canvasPoint, local)) return false;
  const Vec2 min = rt->RectMin(), size = rt->RectSize();
  // Edges are inclusive, so a point on the border shared by two elements is in both and the one
  // drawn later takes it.
  return local.x >= min.x && local.x <= min.x + size.x && local.y >= min.y &&
         local.y <= min.y + size.y;
}

// Depth first in draw order; the last hit is the topmost. Nested canvases are
// walked as canvases of their own.
void FindTopmost(const GameObject& go, Vec2 canvasPoint, const GameObject*& hit, bool isRoot) {
  if (!go.ActiveInHierarchy() || go.IsDestroyed()) return;
  if (!isRoot && go.GetComponent<Canvas>()) return;
  if (IsRaycastTarget(go) && Covers(go, canvasPoint)) hit = &go;
  // Children are tested even when the parent was missed, because they may stick out of its rect.
  for (Transform* c : go.GetTransform().Children())
    FindTopmost(c->GetGameObject(), canvasPoint, hit, false);
}

// The inverse of the mapping in Emit: at scale 2 with the canvas at the origin, screen point (300,
// 100) becomes canvas point (150, 50).
Vec2 ToCanvas(const Canvas& canvas, Vec2 screen, Vec2 screenPos) {
  const float s = canvas.ScaleFactor(screen);
  const Vec3 origin = canvas.GetTransform().Position();
  return {origin.x + screenPos.x / s, origin.y + screenPos.y / s};
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Adds one element and its subtree to the draw list.
void Emit(const GameObject& go, Vec2 canvasOrigin, float scale, UiDrawList& list, bool isRoot) {
  if (!go.ActiveInHierarchy() || go.IsDestroyed()) return;
  if (!isRoot && go.GetComponent<Canvas>()) return;
  if (const RectTransform* rt = go.GetComponent<RectTransform>()) {
    const Placement p(go.GetTransform());
    const float sx = std::hypot(p.axisX.x, p.axisX.y), sy = std::hypot(p.axisY.x, p.axisY.y);
    const Vec2 min = rt->RectMin(), size = rt->RectSize();
    UiDrawItem base;
    base.pivot = {(p.origin.x - canvasOrigin.x) * scale, (p.origin.y - canvasOrigin.y) * scale};
    // The rect is scaled but left unrotated; the angle is passed separately. A 100-wide element
    // with a centred pivot at screen x 200, unscaled itself on a canvas of scale 2, starts at 200
    // - 50 × 2 = 100 and is 200 wide.
    base.x = base.pivot.x + min.x * sx * scale;
    base.y = base.pivot.y + min.y * sy * scale;
    base.width = size.x * sx * scale;
    base.height = size.y * sy * scale;
    base.angle = std::atan2(p.axisX.y, p.axisX.x) * kRadToDeg;

    const Image* image = go.GetComponent<Image>();
    if (image && image->IsActiveAndEnabled() && base.width > 0 && base.height > 0) {
      UiDrawItem item = base;
      item.kind = UiDrawItem::Kind::Rect;
      item.color = image->color;
      // The button's tint affects only the Image on the same object; its Text and children keep
      // their own colours.
      if (const Button* b = go.GetComponent<Button>(); b && b->IsActiveAndEnabled())
        item.color = Multiply(item.color, b->Tint());
      item.fillAmount = std::clamp(image->fillAmount, 0.f, 1.f);
      item.fillMethod = image->Fill();
      item.sprite = image->sprite;
      item.texture = image->texture;
      item.picture = image->picture;
      // A picture set on the Image wins over the library. A name the library lacks leaves picture
      // null, but the name itself still reaches the renderer in item.sprite.
      if (!item.picture && !image->sprite.empty()) item.picture = SpriteLibrary::Shared().Find(image->sprite);
      list.items.push_back(std::move(item));
    }
    const Text* text = go.GetComponent<Text>();
    if (text && text->IsActiveAndEnabled() && !text->text.empty()) {
      UiDrawItem item = base;
      item.kind = UiDrawItem::Kind::Text;
      item.color = text->color;
      item.text = text->text;
      // Font size follows the vertical scale only, so stretching an element sideways does not
      // enlarge its letters.
      item.fontSize = text->fontSize * sy * scale;
      item.alignment = text->Alignment();
      list.items.push_back(std::move(item));
    }
  }
  for (Transform* c : go.GetTransform().Children())
    Emit(c->GetGameObject(), canvasOrigin, scale, list, false);
}

template <class T>
void Prune(std::vector<Ref<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const Ref<T>& r) { return !r || r->IsDestroyed(); }),
             list.end());
}

}  // namespace

UiSystem::UiSystem(Engine& engine, InputState& in) : UiSystem(engine) {
  input = &in;
  screen = input->ScreenSize();
  // The hook captures this, so the destructor has to clear it before the object goes away.
  input->SetPointerOverUIHook([this](Vec2 p) { return IsOverUI(p); });
}

UiSystem::UiSystem(Engine& engine) : engine(engine) {
  engine.SetSystem(SystemSlot::Ui, *this);
  engine.Provide<UiSystem>(*this);
}

UiSystem::~UiSystem() {
  if (input) input->SetPointerOverUIHook(nullptr);
  engine.RemoveSystem(SystemSlot::Ui, *this);
  engine.Withdraw<UiSystem>(*this);
}

void UiSystem::SetScreenSize(int width, int height) {
  screen = {static_cast<float>(std::max(width, 0)), static_cast<float>(std::max(height, 0))};
}

// Adding a canvas twice has no effect. The order of first adding matters: it settles ties in
// sortOrder.
void UiSystem::AddCanvas(Canvas& canvas) {
  for (auto& c : canvases)
    if (c.Get() == &canvas) return;
  canvases.emplace_back(&canvas);
}

void UiSystem::AddAnimator(Animator& animator) {
  for (auto& a : animators)
    if (a.Get() == &animator) return;
  animators.emplace_back(&animator);
}

std::vector<Canvas*> UiSystem::ActiveCanvases() const {
  std::vector<Canvas*> out;
  for (auto& c : canvases)
    if (Canvas* canvas = c.Get(); canvas && !canvas->IsDestroyed() && canvas->IsActiveAndEnabled())
      out.push_back(canvas);
  // The sort must be stable, or canvases with equal sortOrder could swap places between drawing
  // and hit testing.
  std::stable_sort(out.begin(), out.end(),
                   [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

void UiSystem::Layout() {
  Prune(canvases);
  // Inactive canvases and panels are laid out too, so whatever is switched on
  // mid-frame already sits where it belongs.
  for (auto& ref : canvases) {
    Canvas& canvas = *ref;
    const Vec2 size = canvas.CanvasSize(screen);
    GameObject& root = canvas.GetGameObject();
    if (auto* rt = root.GetComponent<RectTransform>()) rt->FitCanvas(size);
    // FitCanvas puts the pivot at the bottom-left, so the canvas rect starts at (0, 0) in its own
    // space.
    LayoutChildren(root.GetTransform(), {0, 0}, size);
  }
}

void UiSystem::LayoutChildren(Transform& parent, Vec2 parentMin, Vec2 parentSize) {
  for (Transform* child : parent.Children()) {
    GameObject& go = child->GetGameObject();
    // A nested canvas is skipped with its subtree, since Layout sizes canvases from its own list
    // and would otherwise conflict with the parent's placement.
    if (go.IsDestroyed() || go.GetComponent<Canvas>()) continue;
    Vec2 min{0, 0}, size{0, 0};
    if (auto* rt = go.GetComponent<RectTransform>()) {
      rt->Place(parentMin, parentSize);
      // The children's local positions are relative to this element's pivot, so they need its
      // corner in that space: a 200 × 100 rect with a centred pivot gives (-100, -50), and a child
      // anchored at the centre lands on (0, 0).
      min = rt->RectMin();
      size = rt->RectSize();
    }
    LayoutChildren(*child, min, size);
  }
}

GameObject* UiSystem::HitTest(Vec2 screenPos) const {
  const std::vector<Canvas*> order = ActiveCanvases();
  // Topmost canvas first; within one, the last element drawn wins.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const GameObject* hit = nullptr;
    FindTopmost((*it)->GetGameObject(), ToCanvas(**it, screen, screenPos), hit, true);
    if (hit) return const_cast<GameObject*>(hit);
  }
  return nullptr;
}

bool UiSystem::IsOverUI(Vec2 screenPos) const { return HitTest(screenPos) != nullptr; }

Button* UiSystem::ButtonAt(Vec2 screenPos) const {
  for (GameObject* go = HitTest(screenPos); go;) {
    if (auto* b = go->GetComponent<Button>(); b && b->IsActiveAndEnabled()) return b;
    // The climb ends at the nearest canvas, after checking that object's own Button, so a press
    // inside a nested canvas never reaches a button outside it.
    if (go->GetComponent<Canvas>()) break;
    Transform* parent = go->GetTransform().Parent();
    go = parent ? &parent->GetGameObject() : nullptr;
  }
  return nullptr;
}

void UiSystem::ReleasePress() {
  if (Button* b = pressedButton.Get()) b->pressed = false;
  pressedButton.Reset();
}

void UiSystem::ApplyInput() {
  // The order matters: the new screen size feeds the layout, and the hit tests below need the
  // positions it writes.
  if (input) screen = input->ScreenSize();
  Layout();
  if (!input) return;
  const Vec2 pointer = input->MousePosition();
  if (input->GetMouseButtonDown(0)) {
    // Clears a press whose release never arrived, so two buttons cannot stay pressed at once.
    ReleasePress();
    if (Button* b = ButtonAt(pointer); b && b->interactable) {
      b->pressed = true;
      pressedButton = b;
    }
  }
  if (input->GetMouseButtonUp(0)) {
    // Fetched before ReleasePress, which resets the reference. As the down event is handled first,
    // a press and release in the same frame still click.
    Button* b = pressedButton.Get();
    ReleasePress();
    // A click needs the release over the same button; Click() checks it is still usable.
    if (b && !b->IsDestroyed() && ButtonAt(pointer) == b) b->Click();
  }
}

void UiSystem::Advance(const Clock& clock) {
  Prune(animators);
  // Indexing with a fresh size check stays valid if a step adds an animator and the vector
  // reallocates.
  for (size_t i = 0; i < animators.size(); ++i) {
    Animator* a = animators[i].Get();
    if (!a || a->IsDestroyed() || !a->IsActiveAndEnabled()) continue;
    a->Step(a->UsesUnscaledTime() ? clock.unscaledDeltaTime : clock.deltaTime);
  }
  Layout();
  toast.Advance(clock.unscaledDeltaTime);
}

UiDrawList UiSystem::BuildDrawList(int screenWidth, int screenHeight) {
  // Stored as well as passed on, because Layout and ScaleFactor below read the member and must
  // agree with the list's size.
  SetScreenSize(screenWidth, screenHeight);
  Layout();
  UiDrawList list;
  list.screenWidth = screenWidth;
  list.screenHeight = screenHeight;
  for (Canvas* canvas : ActiveCanvases()) {
    const Vec3 origin = canvas->GetTransform().Position();
    // The root flag lets this canvas through the check that stops Emit at nested ones, which get
    // their own turn in this loop.
    Emit(canvas->GetGameObject(), {origin.x, origin.y}, canvas->ScaleFactor(screen), list, true);
  }
  toast.AppendTo(list, screenWidth, screenHeight);
  return list;
}

void RegisterUiTypes() {
  RegisterType<Canvas>();
  RegisterType<RectTransform>();
  RegisterType<Text>();
  RegisterType<Image>();
  RegisterType<Button>();
  RegisterType<Animator>();
  RegisterType<GridLayout>();
}

}  // namespace engine
