/*
 * Wires one InputState to both the engine and the UI system, so a test can script the pointer,
 * step frames and then ask what was hit, clicked or drawn. Pointer events and resizes go into that
 * shared state, and the input phase applies the events inside Engine::Frame, so a test must run a
 * frame before it looks for their effect. Objects made by the helpers belong to the active scene,
 * not to the test.
 */
#pragma once
// A headless engine with input and the UI system, and helpers that build
// canvases and rects in code, for the UI tests.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/FrameSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputState.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::test {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    RegisterUiTypes();
    engine.Provide<InputState>(input);
    engine.SetSystem(SystemSlot::Input, inputPhase);
    ui = std::make_unique<UiSystem>(engine, input);
  }
  // Scenes are unloaded while the UI system still exists. The input phase is destroyed before the
  // engine, being declared after it, so it is taken out of its slot here.
  ~UiFixture() override {
    engine.scenes.UnloadAll();
    ui.reset();
    engine.RemoveSystem(SystemSlot::Input, inputPhase);
  }

  GameObject* MakeCanvas(const std::string& name, float match = 0, int sortOrder = 0) {
    GameObject* go = engine.scenes.Active().CreateGameObject(name);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->matchWidthOrHeight = match;
    canvas->sortOrder = sortOrder;
    return go;
  }

  // The parent must not be null. By default the rect is centred on its parent.
  GameObject* MakeRect(const std::string& name, GameObject* parent, Vec2 size,
                       Vec2 anchor = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}, Vec2 position = {}) {
    GameObject* go = engine.scenes.Active().CreateGameObject(name, &parent->GetTransform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->size = size;
    rt->anchor = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    return go;
  }

  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }

  void SetScreen(int w, int h) {
    input.Resize(w, h);
    Frames(1);
  }

  Engine engine;
  InputState input{1080, 1920};
  ScriptedInput pointer{input};

 private:
  struct InputPhase : FrameSystem {
    explicit InputPhase(InputState& in) : in(in) {}
    void ApplyInput() override { in.ApplyEvents(); }
    InputState& in;
  } inputPhase{input};

 protected:
  std::unique_ptr<UiSystem> ui;
};

}  // namespace engine::test
