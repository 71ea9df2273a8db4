/*
 * Builds a full-screen canvas with a video player and keeps its image in step with the player.
 * Open makes a root object and one child that carries the image, the player and this component;
 * Update then hands the player's texture to the image.
 */
#include "app/sundae/VideoOverlay.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoPlayer.h"

namespace app {

namespace {
constexpr int kOverAll = 10000;  // above every canvas of the game
}

VideoOverlay& VideoOverlay::Open(engine::Engine& engine, const std::filesystem::path& file,
                                 int width, int height) {
  engine::Scene& scene = engine.scenes.Active();
  engine::GameObject* root = scene.CreateGameObject("VideoOverlay");
  root->AddComponent<engine::Canvas>()->sortOrder = kOverAll;
  engine::GameObject* screen = scene.CreateGameObject("Video", &root->GetTransform());
  auto* rect = screen->AddComponent<engine::RectTransform>();
  rect->stretchWidth = rect->stretchHeight = true;
  rect->size = {0, 0};
  auto* image = screen->AddComponent<engine::Image>();
  image->color = {0, 0, 0, 1};
  auto* player = screen->AddComponent<engine::VideoPlayer>();
  player->source = "url";
  player->url = file.string();
  player->outputWidth = width;
  player->outputHeight = height;
  player->playOnAwake = true;
  auto* overlay = screen->AddComponent<VideoOverlay>();
  overlay->image = image;
  overlay->player = player;
  // The image and player sit under this root, so keeping it keeps the whole overlay.
  engine.scenes.DontDestroyOnLoad(*root);
  return *overlay;
}

void VideoOverlay::Update() {
  if (!image || !player) return;
  const bool showing = player->IsPrepared() && player->Texture() != 0;
  // Read again on each update, so a texture the player replaces is picked up; 0 goes with the
  // black colour below.
  image->texture = showing ? player->Texture() : 0;
  image->color = showing ? engine::Color{1, 1, 1, 1} : engine::Color{0, 0, 0, 1};
}

}  // namespace app
