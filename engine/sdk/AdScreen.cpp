/*
 * Builds a full-screen ad out of UI objects and runs its countdown. Open creates the node tree
 * under a persistent root, keeps references to the parts that move, and stores the length and
 * callbacks before the first Refresh. From then on Update adds unscaled time, redraws through
 * Refresh and calls `watched` when the time is up, while Close, reached from the button, reports
 * `finished` and destroys the root.
 */
#include "engine/sdk/AdScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
constexpr int kOnTopOfEverything = 1000;
const Color kBackdrop{0.16f, 0.07f, 0.26f, 1};
const Color kScoopColours[3] = {{1, 0.62f, 0.8f, 1}, {0.55f, 0.85f, 1, 1}, {1, 0.9f, 0.45f, 1}};

GameObject& Node(Engine& e, GameObject& parent, const char* name, Vec2 size, Vec2 position) {
  GameObject* go = e.scenes.Persistent().CreateGameObject(name, &parent.GetTransform());
  auto* rect = go->AddComponent<RectTransform>();
  rect->size = size;
  rect->anchoredPosition = position;
  return *go;
}

Image& Fill(GameObject& go, Color colour, const char* sprite = "") {
  auto* image = go.AddComponent<Image>();
  image->color = colour;
  image->sprite = sprite;
  return *image;
}

Text& Label(GameObject& go, const std::string& text, float size, Color colour = {1, 1, 1, 1}) {
  auto* label = go.AddComponent<Text>();
  label->text = text;
  label->fontSize = size;
  label->color = colour;
  return *label;
}
}  // namespace

AdScreen& AdScreen::Open(Engine& e, float seconds, std::function<void()> watched,
                         std::function<void(bool)> closed) {
  GameObject* root = e.scenes.Persistent().CreateGameObject("RewardedAdScreen");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortOrder = kOnTopOfEverything;
  canvas->matchWidthOrHeight = 0.5f;

  GameObject& backdrop = Node(e, *root, "Backdrop", {0, 0}, {0, 0});
  backdrop.GetComponent<RectTransform>()->stretchWidth = true;
  backdrop.GetComponent<RectTransform>()->stretchHeight = true;
  Fill(backdrop, kBackdrop);

  Label(Node(e, backdrop, "Title", {1000, 140}, {0, 560}), "SUNDAE RUSH", 110, {1, 0.9f, 0.35f, 1});
  Label(Node(e, backdrop, "Tagline", {1000, 90}, {0, -240}), "Stack every cone!", 60);
  auto* screen = root->AddComponent<AdScreen>();
  for (int i = 0; i < 3; ++i) {
    // The three scoops sit at x = -260, 0 and 260; Refresh later overwrites only their y.
    GameObject& scoop = Node(e, backdrop, "Scoop", {220, 220}, {(i - 1) * 260.f, 120});
    Fill(scoop, kScoopColours[i], "circle").raycastTarget = false;
    screen->scoops[i] = scoop.GetComponent<RectTransform>();
  }
  screen->countdown = &Label(Node(e, backdrop, "Countdown", {900, 90}, {0, -420}), "", 54);
  GameObject& bar = Node(e, backdrop, "Progress", {700, 24}, {0, -520});
  Fill(bar, {1, 1, 1, 0.25f}, "circle").raycastTarget = false;
  screen->progress = &Fill(Node(e, bar, "Fill", {700, 24}, {0, 0}), {1, 0.9f, 0.35f, 1}, "circle");
  screen->progress->fillAmount = 0;
  screen->progress->raycastTarget = false;

  GameObject& close = Node(e, backdrop, "CloseButton", {130, 130}, {0, 0});
  auto* closeRect = close.GetComponent<RectTransform>();
  closeRect->anchor = {1, 1};
  closeRect->anchoredPosition = {-110, -130};
  Fill(close, {1, 1, 1, 0.85f}, "circle");
  Label(Node(e, close, "Label", {130, 130}, {0, 0}), "X", 70, kBackdrop);
  // The listener holds a plain pointer: the button lives under the same root as the screen, so
  // Close removes both together.
  close.AddComponent<Button>()->AddListener([screen] { screen->Close(); });

  screen->seconds = seconds;
  screen->watched = std::move(watched);
  screen->closed = std::move(closed);
  screen->Refresh();
  return *screen;
}

void AdScreen::Update() {
  if (!finished) elapsed += GetEngine().clock.unscaledDeltaTime;
  Refresh();
  // `finished` is set before the callback, so `watched` runs once and a Close made from inside it
  // already reports true. The second Refresh swaps the countdown for the closing text first.
  if (!finished && elapsed >= seconds) {
    finished = true;
    Refresh();
    if (watched) watched();
  }
}

void AdScreen::Refresh() {
  const Clock& clock = GetEngine().clock;
  // The absolute sine bounces each scoop between y = 120 and 210, and 0.9 radians of phase per
  // index makes them move one after another.
  for (int i = 0; i < 3; ++i)
    if (RectTransform* s = scoops[i].Get())
      s->anchoredPosition.y = 120 + 90 * std::fabs(std::sin(static_cast<float>(clock.unscaledTime) * 3.f + i * 0.9f));
  // A length of zero or less shows a full bar and avoids the division; 2 of 5 seconds gives 0.4.
  if (Image* bar = progress.Get()) bar->fillAmount = seconds > 0 ? std::min(1.f, elapsed / seconds) : 1.f;
  // Rounding up keeps 0 off the screen while time remains: 3.2 of 5 seconds leaves 1.8, shown as
  // 2.
  if (Text* t = countdown.Get())
    t->text = finished ? "Reward earned! Close the ad"
                       : "Reward in " + std::to_string(static_cast<int>(std::ceil(seconds - elapsed)));
}

void AdScreen::Close() {
  // A repeated press must not report the closing twice.
  if (closing) return;
  closing = true;
  if (closed) closed(finished);
  GetEngine().Destroy(&GetGameObject());
}

}  // namespace engine
