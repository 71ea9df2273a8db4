#pragma once
// Shared pieces of the physics tests: a fresh engine with a physics world per
// test, objects built in code, and a contact probe that writes every enter
// callback it gets ("Receiver kind Other") into one list.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physicstest {

using engine::BoxCollider;
using engine::Collider;
using engine::Collider2D;
using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::PhysicsWorld;
using engine::Rigidbody;
using engine::Vec3;

class ContactProbe : public Component {
  ENGINE_COMPONENT(ContactProbe)
 public:
  std::vector<std::string>* log = nullptr;
  /// Runs after each recorded enter, so a test can act inside the callback.
  std::function<void(GameObject& other)> onEnter;

  void OnTriggerEnter(Collider& other) override { Record("trigger", other.GetGameObject()); }
  void OnCollisionEnter(Collider& other) override { Record("collision", other.GetGameObject()); }
  void OnTriggerEnter2D(Collider2D& other) override { Record("trigger2D", other.GetGameObject()); }

 private:
  void Record(const char* kind, GameObject& other) {
    if (log) log->push_back(GetGameObject().name + " " + kind + " " + other.name);
    if (onEnter) onEnter(other);
  }
};

/// Moves its object along `velocity` each FixedUpdate, as game code moves kinematic bodies.
class Mover : public Component {
  ENGINE_COMPONENT(Mover)
 public:
  Vec3 velocity{};
  void FixedUpdate() override {
    auto& t = GetTransform();
    t.SetPosition(t.Position() + velocity * GetEngine().clock.fixedDeltaTime);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld world{engine};
  std::vector<std::string> events;

  GameObject& Make(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
    GameObject* go =
        engine.scenes.Active().CreateGameObject(name, parent ? &parent->GetTransform() : nullptr);
    go->GetTransform().SetLocalPosition(position);
    return *go;
  }
  BoxCollider& Box(GameObject& go, Vec3 size = {1, 1, 1}, bool trigger = false) {
    auto* box = go.AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    box->ShapeChanged();
    return *box;
  }
  Rigidbody& Body(GameObject& go, bool kinematic = true) {
    auto* body = go.AddComponent<Rigidbody>();
    body->isKinematic = kinematic;
    return *body;
  }
  ContactProbe& Listen(GameObject& go) {
    auto* probe = go.AddComponent<ContactProbe>();
    probe->log = &events;
    return *probe;
  }
  /// Frames of 1/60 s, as the game runs.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1 / 60.f);
  }
  /// Frames of exactly one fixed step each, where a test counts per-step work.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(engine.clock.fixedDeltaTime);
  }
  /// Takes the events so far.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

}  // namespace physicstest
