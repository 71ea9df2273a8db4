#pragma once
// Component types for the content tests: one field of every kind, a base-class
// reference, and bindable methods. Awake and OnEnable are recorded so a test
// can see when the loader lets callbacks through.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine::test {

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Mover : public Component {
  ENGINE_COMPONENT(Mover)

 public:
  float speed = 0;
  int total = 0;
  void Add(int n) { total += n; }
  void Stop() { speed = 0; }
  void Awake() override { Calls().push_back("Awake " + GetGameObject().name); }
  void OnEnable() override { Calls().push_back("OnEnable " + GetGameObject().name); }
  static void Reflect(TypeBuilder<Mover>& t) {
    t.FIELD(speed).FIELD(total).METHOD(Add).METHOD(Stop);
  }
};

// A reference typed as a base class must take a derived component.
class Shape : public Component {
  ENGINE_COMPONENT(Shape)
};

class Box final : public Shape {
  ENGINE_COMPONENT(Box)

 public:
  Vec3 size{1, 1, 1};
  static void Reflect(TypeBuilder<Box>& t) { t.FIELD(size); }
};

class Probe : public Component {
  ENGINE_COMPONENT(Probe)

 public:
  int count = 0;
  float ratio = 0;
  bool flag = false;
  std::string label;
  Vec3 offset;
  Color tint{0, 0, 0, 0};
  Ref<GameObject> target;
  Ref<Mover> mover;
  Ref<Shape> shape;
  TemplateRef spawn;
  std::vector<Ref<GameObject>> targets;
  std::vector<Ref<Mover>> movers;
  std::vector<TemplateRef> spawns;
  std::vector<MethodBinding> onClick;
  JsonText clips;

  void Awake() override { Calls().push_back("Awake " + GetGameObject().name); }
  void OnEnable() override { Calls().push_back("OnEnable " + GetGameObject().name); }
  static void Reflect(TypeBuilder<Probe>& t) {
    t.FIELD(count)
        .Check(
            [](const FieldValue& v) { return std::get<int>(v) < 0 ? "must not be negative" : ""; })
        .FIELD(ratio)
        .FIELD(flag)
        .FIELD(label)
        .FIELD(offset)
        .FIELD(tint);
    t.FIELD(target).FIELD(mover).FIELD(shape).FIELD(spawn);
    t.FIELD(targets).FIELD(movers).FIELD(spawns).FIELD(onClick).FIELD(clips);
  }
};

inline void RegisterTestTypes() {
  RegisterType<Mover>();
  RegisterType<Box>();
  RegisterType<Probe>();
}

}  // namespace engine::test
