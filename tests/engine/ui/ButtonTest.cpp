// Button clicks from pointer presses and releases, through Engine::Frame.

#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// Reached through the text names in the button's actions, which Reflect makes resolvable. It
// counts one handler's calls and keeps the other's arguments, so a test sees both that an action
// ran and what it was given.
class ClickProbe : public Component {
  ENGINE_COMPONENT(ClickProbe)
 public:
  int clicks = 0;
  std::vector<std::string> args;
  void OnClicked() { ++clicks; }
  void Named(const std::string& a) { args.push_back(a); }
  static void Reflect(TypeBuilder<ClickProbe>& t) {
    t.FIELD(clicks).METHOD(OnClicked).METHOD(Named);
  }
};

class ButtonTest : public UiFixture {
 protected:
  ButtonTest() {
    // Registered before use, since the actions below name the type and its methods only as text.
    RegisterType<ClickProbe>();
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* managers = engine.scenes.Active().CreateGameObject("Managers");
    probe = managers->AddComponent<ClickProbe>();
    // Centred on the 1080 x 1920 canvas, so it covers x 390 to 690 and y 900 to 1020.
    buttonObject = MakeRect("Play", canvas, {300, 120});
    buttonObject->AddComponent<Image>();
    button = buttonObject->AddComponent<Button>();
    button->onClick.push_back({managers, "ClickProbe.OnClicked", {}});
    button->onClick.push_back({managers, "ClickProbe.Named", {"play"}});
    // Records the count at the moment the listener runs: 1 means the bound action came first, 0
    // would mean the listener did.
    button->AddListener([this] { order.push_back(probe->clicks); });
    GameObject* label = MakeRect("Label", buttonObject, {200, 60});
    // As a raycast target the label lies over the button's middle, so a press at the centre meets
    // the text before the button's image.
    label->AddComponent<Text>()->raycastTarget = true;
    Frames(1);
  }

  // Press at one point and release at another, a frame for each.
  void PressRelease(Vec2 down, Vec2 up) {
    pointer.Press(down.x, down.y);
    // The press has a frame to itself, so the button is already held when the move and the release
    // arrive together.
    Frames(1);
    pointer.Move(up.x, up.y);
    pointer.Release();
    Frames(2);
  }

  ClickProbe* probe = nullptr;
  GameObject* buttonObject = nullptr;
  Button* button = nullptr;
  std::vector<int> order;  // probe clicks seen by the run-time listener
  const Vec2 centre{540, 960};
};

TEST_F(ButtonTest, TapCallsBoundActionsThenListeners) {
  // A tap spreads over two frames: the first brings the press, checked below as held but not
  // clicked, and the second the release.
  pointer.Tap(centre.x + 100, centre.y);
  Frames(1);
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(probe->clicks, 0) << "a click needs the release";
  Frames(1);
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_EQ(probe->args, std::vector<std::string>{"play"});
  EXPECT_EQ(order, std::vector<int>{1}) << "listeners run after the bound actions";
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonTest, PressOnTheLabelCountsAsTheButton) {
  PressRelease(centre, centre);
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(ButtonTest, ReleaseOffTheButtonIsNoClick) {
  PressRelease(centre, {100, 100});
  EXPECT_EQ(probe->clicks, 0);
  // Pressing elsewhere and sliding onto the button is no click either.
  PressRelease({100, 100}, centre);
  EXPECT_EQ(probe->clicks, 0);
}

TEST_F(ButtonTest, UnusableButtonIgnoresPressesAndClick) {
  button->interactable = false;
  PressRelease(centre, centre);
  EXPECT_FALSE(button->Click());
  EXPECT_EQ(probe->clicks, 0);
  EXPECT_TRUE(order.empty());

  // Made unusable while held: the release does nothing.
  button->interactable = true;
  pointer.Press(centre.x, centre.y);
  Frames(1);
  // The button took the press while usable, so this shows that usability is checked again at the
  // release.
  button->interactable = false;
  pointer.Release();
  Frames(1);
  EXPECT_EQ(probe->clicks, 0);

  button->interactable = true;
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(probe->clicks, 1);
  buttonObject->SetActive(false);
  EXPECT_FALSE(button->Click()) << "an inactive button cannot be clicked";
}

TEST_F(ButtonTest, ImageDrawnOverTheButtonBlocksIt) {
  // A sibling of the button made after it, so it is drawn later, and it fills the whole canvas.
  GameObject* cover = MakeRect(
      "Cover", &button->GetGameObject().GetTransform().Parent()->GetGameObject(), {1080, 1920});
  // Half transparent on purpose: an image that lets the button show through still stops the press.
  cover->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  Frames(1);
  PressRelease(centre, centre);
  EXPECT_EQ(probe->clicks, 0);
  cover->SetActive(false);
  PressRelease(centre, centre);
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(ButtonTest, ClickHandlerMayDestroyTheButton) {
  // Runs in the middle of the button's own click. Afterwards the button pointers dangle, so the
  // test reads only the probe, which lives on a separate root object and outlasts the button.
  button->AddListener([this] { engine.Destroy(buttonObject); });
  PressRelease(centre, centre);
  EXPECT_EQ(probe->clicks, 1);
  PressRelease(centre, centre);
  EXPECT_EQ(probe->clicks, 1);
}

}  // namespace
}  // namespace engine::test
