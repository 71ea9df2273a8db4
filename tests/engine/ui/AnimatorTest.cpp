// Animator: clips chosen by bools and triggers, keyframe playback, the enable
// switch, time modes and content errors, driven through Engine::Frame.

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/LogCapture.h"

namespace engine::test {
namespace {

// Frames of 0.1 s keep the arithmetic exact enough to read.
constexpr float kDt = 0.1f;

// The tests lean on this layout: idle has no "when" and plays while spin's conditions fail, spin
// needs isAnim set and isCalm clear, and close is reached through the close-box trigger. The
// colour track starts with three numbers and ends with four, so the last key alone brings alpha to
// 0.5.
const char* kBoxController = R"({
  "clips": [
    {"name": "idle", "loop": true, "tracks": [
      {"property": "scale", "keys": [[0, [1, 1, 1]], [1, [2, 2, 2]]]}]},
    {"name": "spin", "when": ["isAnim", "!isCalm"], "tracks": [
      {"property": "rotation", "keys": [[0, [0, 0, 0]], [0.5, [0, 0, 270]]]}]},
    {"name": "close", "tracks": [
      {"target": "Lid", "property": "position", "keys": [[0, [0, 0, 0]], [0.4, [0, 3, 0]]]},
      {"target": "Lid", "property": "color", "keys": [[0, [1, 1, 1]], [0.4, [1, 0, 0, 0.5]]]}]}
  ],
  "onTrigger": {"close-box": "close"}
})";

// Gives each test a Box whose Animator runs kBoxController and a child Lid that the close clip
// addresses by name. Nothing has played when a test body starts, so the first Step is what picks a
// clip.
class AnimatorTest : public UiFixture {
 protected:
  AnimatorTest() {
    box = engine.scenes.Active().CreateGameObject("Box");
    lid = engine.scenes.Active().CreateGameObject("Lid", &box->GetTransform());
    // The close clip's color track writes to this Image; the position track needs only the
    // transform.
    lidImage = lid->AddComponent<Image>();
    // Built inactive, as content is: the controller text is read when it wakes.
    box->SetActive(false);
    anim = box->AddComponent<Animator>();
    anim->controller.text = kBoxController;
    box->SetActive(true);
  }
  // Clip times in the tests are n * 0.1 s, so Step(2) means 0.2 s of playback.
  void Step(int n) { Frames(n, kDt); }

  GameObject *box = nullptr, *lid = nullptr;
  Image* lidImage = nullptr;
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, BoolsChooseTheClip) {
  // CurrentClip is filled in by a frame, not by waking the object, and a SetBool likewise shows
  // only after the next Step.
  Step(1);
  EXPECT_EQ(anim->CurrentClip(), "idle");
  anim->SetBool("isAnim", true);
  Step(1);
  EXPECT_EQ(anim->CurrentClip(), "spin");
  EXPECT_TRUE(anim->GetBool("isAnim"));
  anim->SetBool("isCalm", true);  // "!isCalm" no longer holds
  Step(1);
  EXPECT_EQ(anim->CurrentClip(), "idle");
  // A bool that was never set reads as false, so "!isCalm" holds from the start without any setup.
  EXPECT_FALSE(anim->GetBool("neverSet"));
}

TEST_F(AnimatorTest, ClipsBlendKeysAndEndAtTheirLastKey) {
  anim->SetBool("isAnim", true);
  // 0.2 / 0.5 of 270 is 108. Blending along the shorter arc would turn 90 degrees backwards
  // instead and read 324 here.
  Step(2);  // 0.2 s into a 0.5 s turn to 270°
  EXPECT_NEAR(box->GetTransform().LocalEulerAngles().z, 108, 1e-3f);
  // Twelve frames make 1.2 s, well past the last key. The clip does not loop, so its time stops at
  // exactly 0.5 and can be compared without a tolerance.
  Step(10);
  EXPECT_EQ(anim->ClipTime(), 0.5f);
  EXPECT_NEAR(box->GetTransform().LocalEulerAngles().z, 270, 1e-3f)
      << "rotation blends per axis, past 180";

  // The looping clip wraps around.
  anim->SetBool("isAnim", false);
  // Going back to idle starts it from zero, whatever time spin had reached. 1.3 s wraps to 0.3,
  // and the scale between 1 and 2 is then 1 + 0.3 = 1.3.
  Step(13);  // 1.3 s into a 1 s loop
  EXPECT_NEAR(anim->ClipTime(), 0.3f, 1e-4f);
  EXPECT_NEAR(box->GetTransform().LocalScale().x, 1.3f, 1e-4f);
}

TEST_F(AnimatorTest, TriggerPlaysItsClipToTheEndUntilABoolChanges) {
  Step(1);
  anim->SetTrigger("close-box");
  // The trigger stays readable until a frame runs; only the Step below consumes it.
  EXPECT_TRUE(anim->IsTriggerSet("close-box"));
  Step(2);
  EXPECT_EQ(anim->CurrentClip(), "close");
  EXPECT_FALSE(anim->IsTriggerSet("close-box")) << "playing consumes the trigger";
  // 1.2 s in total against a clip of 0.4 s, so the exact comparisons below see the last key's
  // values and not a blend.
  Step(10);
  EXPECT_EQ(lid->GetTransform().LocalPosition(), (Vec3{0, 3, 0}));
  EXPECT_EQ(lidImage->color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(anim->CurrentClip(), "close") << "a finished one-shot holds its pose";

  // The change of a bool is what ends the hold. Without it close would stay current although
  // idle's conditions are met.
  anim->SetBool("isAnim", true);
  Step(1);
  EXPECT_EQ(anim->CurrentClip(), "spin");

  // A trigger reset before the animator steps plays nothing.
  anim->SetTrigger("close-box");
  // The reset has to come before the Step, since the next frame would otherwise switch from spin
  // to close.
  anim->ResetTrigger("close-box");
  Step(1);
  EXPECT_EQ(anim->CurrentClip(), "spin");
}

TEST_F(AnimatorTest, EnableSwitchGatesPlaybackAndRestarts) {
  anim->SetBool("isAnim", true);
  Step(2);
  // The pose at 0.2 s, kept to compare bit for bit after five frames with the animator off.
  const float z = box->GetTransform().LocalEulerAngles().z;
  anim->SetEnabled(false);
  // Set while disabled, the trigger is neither played nor dropped: Lid stays at its origin during
  // the five frames, and close starts once the animator is on again.
  anim->SetTrigger("close-box");
  Step(5);
  EXPECT_EQ(box->GetTransform().LocalEulerAngles().z, z) << "a disabled animator holds its pose";
  EXPECT_EQ(lid->GetTransform().LocalPosition(), (Vec3{0, 0, 0}));
  // Exact equality works because 0.1f + 0.1f is a plain doubling and gives 0.2f without rounding.
  EXPECT_EQ(anim->ClipTime(), 0.2f);

  // Switched on, the pending trigger plays from the start.
  anim->SetEnabled(true);
  Step(1);
  EXPECT_EQ(anim->CurrentClip(), "close");
  // One frame's worth of time shows that close began at zero and did not carry on from spin's 0.2
  // s.
  EXPECT_NEAR(anim->ClipTime(), kDt, 1e-6f);
}

TEST_F(AnimatorTest, ScaledTimeStopsWhilePausedUnlessUnscaled) {
  Step(1);
  // Frames still run with a 0.1 s step, but scaled time no longer advances, so the clip stays at
  // its first 0.1 s.
  engine.clock.timeScale = 0;
  Step(3);
  EXPECT_NEAR(anim->ClipTime(), kDt, 1e-6f);
  // The mode can change while a clip plays. The three paused frames are not made up for: 0.1 s
  // before the pause plus 0.3 s after it gives 4 * kDt.
  anim->updateMode = "unscaled";
  Step(3);
  EXPECT_NEAR(anim->ClipTime(), 4 * kDt, 1e-5f);
}

TEST_F(AnimatorTest, PositionOfAUiElementMovesItsAnchoredPosition) {
  GameObject* canvas = MakeCanvas("Canvas");
  GameObject* needle = MakeRect("Needle", canvas, {20, 200}, {0.5f, 0}, {0.5f, 0}, {0, 100});
  auto* a = needle->AddComponent<Animator>();
  AnimatorController c;
  std::string error;
  ASSERT_TRUE(AnimatorController::Parse(R"({"clips": [{"name": "sweep", "tracks": [
      {"property": "position", "keys": [[0, [-300, 100, 0]], [1, [300, 100, 0]]]}]}]})",
                                        c, error))
      << error;
  // This object is already active, so the parsed controller is handed over directly and not
  // through the text that is read on waking.
  a->SetController(c);
  Frames(60);  // one second of 1/60 s frames
  // Laid out after the animation in the same frame: world x is canvas pixels.
  EXPECT_EQ(needle->GetComponent<RectTransform>()->anchoredPosition, (Vec2{300, 100}));
  // 540 is the middle of the 1080 px wide canvas, where the needle is anchored; the clip's last
  // key adds 300. Its y is anchored to the bottom edge, so 100 is the whole height.
  EXPECT_NEAR(needle->GetTransform().Position().x, 540 + 300, 1e-3f);
  EXPECT_NEAR(needle->GetTransform().Position().y, 100, 1e-3f);
}

// Each message is compared whole, path included, because it is what leads a content author to the
// faulty entry. Indices in the path count from zero.
TEST(AnimatorController, BadContentNamesThePlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The negative-time case also has a value of only two numbers. Its expected message names the
  // time, so a key's time must be checked before its value.
  const Case cases[] = {
      {R"({"clips": [{"name": "a", "tracks": [{"property": "size", "keys": [[0, [1, 1, 1]]]}]}]})",
       "clips[0].tracks[0]: unknown property \"size\" (expected position, rotation, scale or "
       "color)"},
      {R"({"clips": [{"name": "a", "tracks": [{"property": "scale", "keys": [[0, [1, 1, 1]], [-1, [1, 1]]]}]}]})",
       "clips[0].tracks[0].keys[1]: time must not be negative"},
      {R"({"clips": [{"name": "a", "tracks": [{"property": "scale", "keys": [[1, [1, 1, 1]], [0.5, [2, 2, 2]]]}]}]})",
       "clips[0].tracks[0].keys[1]: time must not be less than the previous key's"},
      {R"({"clips": [{"name": "a", "tracks": [{"property": "color", "keys": [[0, [1, 1]]]}]}]})",
       "clips[0].tracks[0].keys[0]: a colour is [r, g, b] or [r, g, b, a]"},
      {R"({"clips": [{"name": "a"}, {"name": "a"}]})", "clips[1]: a second clip named \"a\""},
      {R"({"clips": [{"name": "a", "looping": true}]})", "clips[0]: unknown key \"looping\""},
      {R"({"clips": [{"name": "a", "when": "!"}]})", "clips[0].when: empty parameter name"},
      {R"({"clips": [{"name": "a"}], "onTrigger": {"go": "b"}})",
       "onTrigger.go: no clip named \"b\""},
      {R"({"clip": []})", "controller: unknown key \"clip\""},
      {R"([1, 2])", "controller: expected an object with \"clips\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(AnimatorController::Check(std::string(c.json)), c.error);
  }
  EXPECT_EQ(AnimatorController::Check(std::string()), "") << "no controller is fine";
  EXPECT_EQ(AnimatorController::Check(std::string(kBoxController)), "");
}

TEST_F(AnimatorTest, BadControllerIsLoggedAndPlaysNothing) {
  // Must exist before the object wakes, as the controller text is read and the error logged at
  // that moment. The fixture's own Box has a valid controller and adds no line.
  testing_support::LogCapture errors;
  GameObject* go = engine.scenes.Active().CreateGameObject("Broken");
  go->SetActive(false);
  auto* a = go->AddComponent<Animator>();
  a->controller.text =
      R"({"clips": [{"name": "x", "tracks": [{"property": "scale", "keys": []}]}]})";
  go->SetActive(true);
  // Two frames and still a single error: the failure is reported once, not again on each frame.
  Step(2);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Animator /Broken: controller: clips[0].tracks[0]: \"keys\" must be a non-empty list "
            "of [time, value]");
  EXPECT_EQ(a->CurrentClip(), "");
  EXPECT_EQ(go->GetTransform().LocalScale(), (Vec3{1, 1, 1}));
}

TEST(AnimatorRegistry, ControllerFieldCarriesJsonWithACheck) {
  // There is no fixture here to register the types, so the lookup below depends on this call.
  RegisterUiTypes();
  const TypeInfo* type = TypeRegistry::Global().Find("Animator");
  ASSERT_NE(type, nullptr);
  const FieldInfo* field = type->FindField("controller");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->kind, FieldKind::Json);
  // Stops the test before an empty function is called on the next line.
  ASSERT_TRUE(field->check);
  EXPECT_NE(field->check(std::string(R"({"clips": 3})")), "");
  const FieldInfo* mode = type->FindField("updateMode");
  ASSERT_TRUE(mode && mode->check);
  EXPECT_NE(mode->check(std::string("sometimes")), "");
  EXPECT_EQ(mode->check(std::string("unscaled")), "");
}

}  // namespace
}  // namespace engine::test
