// Transforms and the object tree: world and local poses, Euler helpers, lookups,
// activation, deferred destruction, instantiation and move reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/TransformObserver.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;
using engine::Mat4;

// The tolerance is absolute and applies to each axis by itself. The axis name in the message tells
// which one is off.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << "x";
  EXPECT_NEAR(a.y, b.y, eps) << "y";
  EXPECT_NEAR(a.z, b.z, eps) << "z";
}

/// Same rotation: the basis vectors land in the same place.
void ExpectSameRotation(Quat a, Quat b, float eps = 1e-4f) {
  // The components are not compared directly because q and -q are the same rotation.
  for (Vec3 v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
    ExpectNear(a.Rotate(v), b.Rotate(v), eps);
}

class HierarchyTest : public CoreTest {};

// The poses are those expected after X goes under P: local relative to P, the others in world
// space. lossy is the resulting world scale.
struct ParentCase {
  const char* name;
  bool worldPositionStays;
  Vec3 local, world, worldEuler, lossy;
};

class SetParentTest : public HierarchyTest, public ::testing::WithParamInterface<ParentCase> {};

// P is moved, turned and scaled at once, so a conversion that leaves out one of these or applies
// them in the wrong order gives different numbers.
TEST_P(SetParentTest, KeepsWorldOrLocalPose) {
  const ParentCase& c = GetParam();
  Transform& p = Make("P")->GetTransform();
  p.SetPosition({1, 2, 3});
  p.SetEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  Transform& x = Make("X")->GetTransform();
  x.SetPosition({5, 0, 0});

  x.SetParent(&p, c.worldPositionStays);
  ASSERT_EQ(x.Parent(), &p);
  ExpectNear(x.LocalPosition(), c.local);
  ExpectNear(x.Position(), c.world);
  ExpectSameRotation(x.Rotation(), Quat::FromEuler(c.worldEuler));
  ExpectNear(x.LossyScale(), c.lossy);
  // Ties the two results together: P's own transform must take the local position to the world
  // position.
  ExpectNear(p.TransformPoint(x.LocalPosition()), x.Position());

  // Back to a root, keeping the world pose.
  const Vec3 world = x.Position();
  // The local position of a root is its world position. The lossy scale must also survive the way
  // back, which means the local scale takes over P's factor where there was one.
  x.SetParent(nullptr, true);
  EXPECT_EQ(x.Parent(), nullptr);
  ExpectNear(x.Position(), world);
  ExpectNear(x.LocalPosition(), world);
  ExpectNear(x.LossyScale(), c.lossy);
  // Losing its parent must also put the object back into the scene's root list, which is kept
  // apart from the parent link.
  const auto& roots = eng->scenes.Active().Roots();
  EXPECT_NE(std::find(roots.begin(), roots.end(), &x.GetGameObject()), roots.end());
}

// P's yaw of 90 turns its x axis to world -z and its z axis to world +x. WorldStays: X lies (4,
// -2, -3) from P, which is (3, -2, 4) along P's axes and (1.5, -1, 2) after dividing by the scale
// 2. LocalStays: (5, 0, 0) is scaled to 10, turned to (0, 0, -10) and added to (1, 2, 3), giving
// (1, 2, -7).
INSTANTIATE_TEST_SUITE_P(
    Modes, SetParentTest,
    ::testing::Values(
        ParentCase{"WorldStays", true, {1.5f, -1, 2}, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        ParentCase{"LocalStays", false, {5, 0, 0}, {1, 2, -7}, {0, 90, 0}, {2, 2, 2}}),
    [](const ::testing::TestParamInfo<ParentCase>& i) { return std::string(i.param.name); });

TEST_F(HierarchyTest, SetParentRefusesCycles) {
  Transform& a = Make("A")->GetTransform();
  Transform& b = Make("B", &a)->GetTransform();
  Transform& c = Make("C", &b)->GetTransform();
  // C is a grandchild of A, so accepting this would close a ring and a walk up the parents would
  // never end. A refused call leaves both links as they were.
  a.SetParent(&c);
  a.SetParent(&a);
  EXPECT_EQ(a.Parent(), nullptr);
  EXPECT_EQ(c.Parent(), &b);
  EXPECT_TRUE(c.IsChildOf(a));
}

struct EulerCase {
  const char* name;
  Vec3 in, out;
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

// The angles are compared as well as the rotation, since two different triples can stand for the
// same turn.
TEST_P(EulerTest, RoundTripsWithinZeroTo360) {
  Quat q = Quat::FromEuler(GetParam().in);
  ExpectNear(q.ToEuler(), GetParam().out, 1e-3f);
  ExpectSameRotation(Quat::FromEuler(q.ToEuler()), q);
}

// The pitches all lie within 90 degrees of level, the range an arcsine can give back, so the same
// triple returns apart from whole turns: -30 becomes 330, -45 becomes 315 and 720 + 90 becomes 90.
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest,
                         ::testing::Values(EulerCase{"Zero", {0, 0, 0}, {0, 0, 0}},
                                           EulerCase{"InRange", {10, 20, 30}, {10, 20, 30}},
                                           EulerCase{"NegativeWraps", {-30, 200, 15}, {330, 200, 15}},
                                           EulerCase{"SteepPitch", {80, -45, 300}, {80, 315, 300}},
                                           EulerCase{"FullTurnsDrop", {0, 720 + 90, 0}, {0, 90, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At a pitch of 90 or -90 yaw and roll turn about the same line, so many triples describe one
// rotation. The angles may therefore differ from the input, and just the rotation is compared.
TEST(EulerGimbalTest, StraightUpOrDownStillRoundTripsTheRotation) {
  for (Vec3 e : {Vec3{90, 30, 0}, Vec3{-90, 10, 20}, Vec3{90, 0, 45}}) {
    Quat q = Quat::FromEuler(e);
    // Pitch comes from an arcsine, which loses float precision at the poles.
    ExpectSameRotation(Quat::FromEuler(q.ToEuler()), q, 1e-3f);
  }
}

// The expected vectors tell the orders apart. With yaw before pitch, the first case would end at
// (1, 0, 0), since pitch leaves the x axis alone. With yaw before roll, the second would end at
// (0, 0, -1).
TEST(EulerOrderTest, AppliesZThenXThenY) {
  // Pitch first turns forward to down; the yaw after it leaves down alone.
  ExpectNear(Quat::FromEuler({90, 90, 0}).Rotate({0, 0, 1}), {0, -1, 0});
  ExpectNear(Quat::FromEuler({0, 90, 90}).Rotate({1, 0, 0}), {0, 1, 0});
}

TEST_F(HierarchyTest, EulerHelpersOfAChildWorkInWorldAndLocalSpace) {
  Transform& p = Make("P")->GetTransform();
  p.SetEulerAngles({0, 90, 0});
  Transform& c = Make("C", &p)->GetTransform();
  c.SetEulerAngles({10, 20, 30});
  ExpectNear(c.EulerAngles(), {10, 20, 30}, 1e-3f);
  // Yaw is applied last, so taking out the parent's 90 changes the yaw alone: 20 - 90 = -70,
  // reported as 290.
  ExpectNear(c.LocalEulerAngles(), {10, 290, 30}, 1e-3f);
  c.SetLocalEulerAngles({0, 45, 0});
  // The reverse direction: local yaw 45 plus the parent's 90.
  ExpectNear(c.EulerAngles(), {0, 135, 0}, 1e-3f);
}

TEST_F(HierarchyTest, FindsByPathAndChildByIndex) {
  GameObject* root = Make("Root");
  Transform& r = root->GetTransform();
  GameObject* a = Make("A", &r);
  Make("A1", &a->GetTransform());
  GameObject* a2 = Make("A2", &a->GetTransform());
  GameObject* b = Make("B", &r);
  b->SetActive(false);

  EXPECT_EQ(r.ChildCount(), 2);
  EXPECT_EQ(r.GetChild(0), &a->GetTransform());
  EXPECT_EQ(r.GetChild(1), &b->GetTransform());
  // An index outside the children, negative ones included, gives null.
  EXPECT_EQ(r.GetChild(2), nullptr);
  EXPECT_EQ(r.GetChild(-1), nullptr);
  EXPECT_EQ(a2->GetTransform().SiblingIndex(), 1);
  EXPECT_EQ(r.Find("A/A2"), &a2->GetTransform());
  EXPECT_EQ(r.Find("A/Nope"), nullptr);
  EXPECT_EQ(r.Find("B"), &b->GetTransform());  // paths find inactive objects too
  EXPECT_EQ(a2->Path(), "/Root/A/A2");
  EXPECT_EQ(eng->scenes.FindByPath("/Root/A/A2"), a2);
  // The leading slash is optional.
  EXPECT_EQ(eng->scenes.FindByPath("Root/B"), b);
  EXPECT_EQ(eng->scenes.FindByPath("/Root"), root);
  // A path starts at a root, and A is a child of Root, so its bare name is not enough.
  EXPECT_EQ(eng->scenes.FindByPath("/A"), nullptr);

  // A destroyed object disappears from path lookups at once, but leaves its parent's child list
  // when the frame ends. A1 then remains alone.
  eng->Destroy(a2);
  EXPECT_EQ(eng->scenes.FindByPath("/Root/A/A2"), nullptr);
  EXPECT_EQ(r.Find("A/A2"), nullptr);
  eng->Frame(0.01f);
  EXPECT_EQ(a->GetTransform().ChildCount(), 1);
}

TEST_F(HierarchyTest, TagAndNameLookupsSeeOnlyActiveObjects) {
  auto tagged = [&](std::string name, Transform* parent = nullptr) {
    GameObject* g = Make(std::move(name), parent);
    g->SetTag("Player");
    return g;
  };
  GameObject* hidden = Make("Hidden");
  hidden->SetActive(false);
  // Active in itself, but below an inactive parent: the lookups go by the state in the hierarchy.
  GameObject* underHidden = tagged("UnderHidden", &hidden->GetTransform());
  GameObject* off = tagged("Off");
  off->SetActive(false);
  GameObject* gone = tagged("Gone");
  // No frame runs before the lookups, so Gone still exists and must be left out because it is
  // marked as destroyed.
  eng->Destroy(gone);
  GameObject* on = tagged("On");

  EXPECT_EQ(eng->scenes.FindWithTag("Player"), on);
  EXPECT_EQ(eng->scenes.FindGameObjectsWithTag("Player"), std::vector<GameObject*>{on});
  EXPECT_EQ(eng->scenes.Find("On"), on);
  EXPECT_EQ(eng->scenes.Find("Off"), nullptr);
  EXPECT_EQ(eng->scenes.Find("UnderHidden"), nullptr);
  EXPECT_EQ(eng->scenes.Find("Gone"), nullptr);

  // Changing the tag must take the object out of lookups for the old one at once.
  on->SetTag("Untagged");
  EXPECT_EQ(eng->scenes.FindWithTag("Player"), nullptr);
  EXPECT_TRUE(on->CompareTag("Untagged"));
  hidden->SetActive(true);
  off->SetActive(true);
  eng->Frame(0.01f);
  // The comparison includes the order, UnderHidden before Off. Gone stays absent after the frame
  // that deletes it.
  EXPECT_EQ(eng->scenes.FindGameObjectsWithTag("Player"),
            (std::vector<GameObject*>{underHidden, off}));
}

// The probes form a chain P, C, G. Callbacks go from parent to child, and just the objects whose
// state in the hierarchy really changes get one.
TEST_F(HierarchyTest, ActivationFollowsSelfAndAncestors) {
  Probe* p = MakeProbe("P");
  Probe* c = MakeProbe("C", &p->GetTransform());
  Probe* g = MakeProbe("G", &c->GetTransform());
  GameObject& cgo = c->GetGameObject();
  Take();

  p->GetGameObject().SetActive(false);
  EXPECT_EQ(Take(), (Lines{"0:P.OnDisable", "0:C.OnDisable", "0:G.OnDisable"}));
  // The object's own flag does not change when an ancestor is switched off, which is how C and G
  // could come back with P.
  EXPECT_TRUE(cgo.ActiveSelf());
  EXPECT_FALSE(cgo.ActiveInHierarchy());
  EXPECT_FALSE(g->IsActiveAndEnabled());

  cgo.SetActive(false);  // no change in the hierarchy: no callbacks
  p->GetGameObject().SetActive(true);
  // C was switched off by itself in the meantime, so P returns alone and G stays off beneath C.
  EXPECT_EQ(Take(), (Lines{"0:P.OnEnable"}));
  EXPECT_FALSE(cgo.ActiveInHierarchy());
  EXPECT_TRUE(g->GetGameObject().ActiveSelf());
  EXPECT_FALSE(g->GetGameObject().ActiveInHierarchy());

  cgo.SetActive(true);
  EXPECT_EQ(Take(), (Lines{"0:C.OnEnable", "0:G.OnEnable"}));
  EXPECT_TRUE(g->IsActiveAndEnabled());
}

TEST_F(HierarchyTest, DestroyIsDeferredButCallbacksStopAtOnce) {
  MakeProbe("A");
  Probe* b = MakeProbe("B");
  MakeProbe("BChild", &b->GetTransform());
  // Valid until frame 2 ends, when the object is deleted, so its state is examined inside the hook
  // and not after the frame.
  GameObject& bgo = b->GetGameObject();
  bool sawDestroyedState = false;
  Probe::hook = [&](Probe& p, std::string_view ev) {
    if (p.GetGameObject().name != "A" || ev != "Update" || p.GetEngine().clock.frameCount != 2)
      return;
    eng->Destroy(&bgo);
    // While the destroyed object waits for deletion, it counts as inactive and hands out no
    // components. The scene still lists all three objects, A, B and BChild.
    sawDestroyedState = bgo.IsDestroyed() && !bgo.ActiveInHierarchy() &&
                        bgo.GetComponent<Probe>() == nullptr &&
                        eng->scenes.Active().Objects().size() == 3;
  };
  eng->Frame(0.001f);
  Take();
  eng->Frame(0.001f);
  EXPECT_TRUE(sawDestroyedState);
  // A is walked first, so B and BChild miss both Update and LateUpdate of this frame. OnDisable
  // comes inside the Destroy call, OnDestroy after the frame's LateUpdate.
  EXPECT_EQ(Take(), (Lines{"2:A.Update", "2:B.OnDisable", "2:BChild.OnDisable", "2:A.LateUpdate",
                           "2:B.OnDestroy", "2:BChild.OnDestroy"}));
  EXPECT_EQ(eng->scenes.Active().Objects().size(), 1u);
}

TEST_F(HierarchyTest, ObjectMovedUnderADestroyedParentGoesWithIt) {
  Probe* p = MakeProbe("P");
  Probe* x = MakeProbe("X");
  Ref<Probe> xr = x;
  eng->Frame(0.001f);
  Take();
  eng->Destroy(&p->GetGameObject());
  // P is already marked but not yet deleted. Moving below it makes X inactive, so X.OnDisable
  // comes from this call.
  x->GetTransform().SetParent(&p->GetTransform());
  EXPECT_EQ(Take(), (Lines{"1:P.OnDisable", "1:X.OnDisable"}));
  eng->Frame(0.001f);
  // X was never passed to Destroy; deletion takes the whole subtree as it stands when the frame
  // ends.
  EXPECT_FALSE(xr);
  EXPECT_EQ(Take(), (Lines{"2:P.OnDestroy", "2:X.OnDestroy"}));
  MakeProbe("Y");
  eng->Frame(0.001f);  // the per-frame lists hold nothing of the deleted pair
  EXPECT_EQ(Take(), (Lines{"2:Y.Awake", "2:Y.OnEnable", "3:Y.Start", "3:Y.Update", "3:Y.LateUpdate"}));
}

class InstantiateTest : public HierarchyTest {
 protected:
  void SetUp() override {
    // Has to come first: it creates the engine that Make uses below and sets up the log capture.
    HierarchyTest::SetUp();
    // BuildProbe holds the objects back from callbacks, so the builder can set poses before the
    // first Awake.
    templates.templates["Coin"] = [](Scene& s, Transform* parent) {
      GameObject* coin = BuildProbe(s, "Coin", parent);
      coin->GetTransform().SetLocalPosition({0, 1, 0});
      GameObject* sparkle = BuildProbe(s, "Sparkle", &coin->GetTransform());
      sparkle->GetTransform().SetLocalPosition({0, 0, 1});
      return coin;
    };
    // Fails half-way, as bad content does: what was built is taken down again.
    templates.templates["Broken"] = [this](Scene& s, Transform* parent) -> GameObject* {
      GameObject* root = BuildProbe(s, "Broken", parent);
      BuildProbe(s, "Part", &root->GetTransform());
      // Both objects are still under construction here, so taking them down must run no callbacks.
      // The builder then returns null, and root must not be used any more.
      eng->lifecycle.AbortBuild(*root);
      engine::Log::Error("template Broken: bad field");
      return nullptr;
    };
    // The yaw of 90 turns a child's local z to world +x, so a forgotten parent rotation shows up
    // in Sparkle's position.
    p = &Make("P")->GetTransform();
    p->SetPosition({10, 0, 0});
    p->SetEulerAngles({0, 90, 0});
  }
  Transform* p = nullptr;
};

TEST_F(InstantiateTest, UnderAParentAtItsTemplatePose) {
  GameObject* coin = eng->Instantiate(TemplateRef{"Coin"}, p);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->GetTransform().Parent(), p);
  EXPECT_EQ(&coin->GetScene(), &eng->scenes.Active());
  ExpectNear(coin->GetTransform().Position(), {10, 1, 0});
  // Sparkle's local (0, 0, 1) turns to (1, 0, 0) under P's yaw and is added to the coin's (10, 1,
  // 0).
  ExpectNear(coin->GetTransform().Find("Sparkle")->Position(), {11, 1, 0});
  EXPECT_EQ(Take(),
            (Lines{"0:Coin.Awake", "0:Sparkle.Awake", "0:Coin.OnEnable", "0:Sparkle.OnEnable"}));

  GameObject* root = eng->Instantiate(TemplateRef{"Coin"});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetTransform().Parent(), nullptr);
  // Without a parent, the template's local position is the world position.
  ExpectNear(root->GetTransform().Position(), {0, 1, 0});
}

TEST_F(InstantiateTest, AtAWorldPositionAndRotation) {
  const Quat rot = Quat::FromEuler({0, 180, 0});
  // The position and rotation are meant in world space, so the expected values are the same with
  // and without a parent.
  for (Transform* parent : {static_cast<Transform*>(nullptr), p}) {
    GameObject* coin = eng->Instantiate(TemplateRef{"Coin"}, Vec3{1, 2, 3}, rot, parent);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetTransform().Parent(), parent);
    ExpectNear(coin->GetTransform().Position(), {1, 2, 3});
    ExpectSameRotation(coin->GetTransform().Rotation(), rot);
    // The yaw of 180 turns Sparkle's local (0, 0, 1) to (0, 0, -1): z is 3 - 1 = 2.
    ExpectNear(coin->GetTransform().Find("Sparkle")->Position(), {1, 2, 2});
  }
}

TEST_F(InstantiateTest, UnderAnInactiveParentWakesOnActivation) {
  GameObject* shelf = Make("Shelf");
  shelf->SetActive(false);
  Take();
  ASSERT_NE(eng->Instantiate(TemplateRef{"Coin"}, &shelf->GetTransform()), nullptr);
  // The build succeeds, but the callbacks wait until the shelf is switched on.
  EXPECT_EQ(Take(), Lines{});
  shelf->SetActive(true);
  EXPECT_EQ(Take(),
            (Lines{"0:Coin.Awake", "0:Sparkle.Awake", "0:Coin.OnEnable", "0:Sparkle.OnEnable"}));
}

TEST_F(InstantiateTest, MissingTemplateOrSourceIsAnErrorAndNull) {
  EXPECT_EQ(eng->Instantiate(TemplateRef{"Nope"}), nullptr);
  eng->Withdraw<engine::TemplateSource>(templates);
  EXPECT_EQ(eng->Instantiate(TemplateRef{"Coin"}, Vec3{}, Quat{}), nullptr);
  // One error for each failed call: the missing template and the missing source.
  EXPECT_EQ(errors.size(), 2u);
}

// While A's Update runs, the engine is in the middle of its walk over D, A, B, C. Removing D and
// the two aborted probes must neither make the walk skip or repeat B or C nor call a removed
// component.
TEST_F(InstantiateTest, FailedBuildDuringUpdateLeavesNothingAndDisturbsNoOne) {
  Probe* d = MakeProbe("D");
  MakeProbe("A");
  MakeProbe("B");
  MakeProbe("C");
  bool tried = false;
  GameObject* result = nullptr;
  Probe::hook = [&](Probe& pr, std::string_view ev) {
    if (pr.GetGameObject().name != "A" || ev != "Update" || pr.GetEngine().clock.frameCount != 2)
      return;
    eng->Destroy(&d->GetGameObject());  // one of the walked components goes, too
    result = eng->Instantiate(TemplateRef{"Broken"}, Vec3{}, Quat{});
    tried = true;
  };
  eng->Frame(0.001f);
  Take();
  eng->Frame(0.001f);
  ASSERT_TRUE(tried);
  EXPECT_EQ(result, nullptr);
  // The builder's own message is the only one; the failed Instantiate adds none.
  EXPECT_EQ(errors.size(), 1u);
  // D had its Update before A destroyed it, so it gets that line but no LateUpdate. Neither Broken
  // nor Part appears.
  EXPECT_EQ(Take(), (Lines{"2:D.Update", "2:A.Update", "2:D.OnDisable", "2:B.Update", "2:C.Update",
                           "2:A.LateUpdate", "2:B.LateUpdate", "2:C.LateUpdate", "2:D.OnDestroy"}));
  EXPECT_EQ(eng->scenes.Active().Objects().size(), 4u);  // P, A, B, C
  eng->Frame(0.001f);
  EXPECT_EQ(Take(), (Lines{"3:A.Update", "3:B.Update", "3:C.Update", "3:A.LateUpdate",
                           "3:B.LateUpdate", "3:C.LateUpdate"}));
}

struct ReparentCase {
  const char* name;
  bool worldPositionStays;
  Vec3 local, world;
};

class ReparentActivationTest : public HierarchyTest,
                               public ::testing::WithParamInterface<ReparentCase> {};

// Moving X from the inactive shelf to the active stage wakes it inside SetParent. The new parent
// and pose must be in place before Awake runs, or the callbacks would work with the old position.
TEST_P(ReparentActivationTest, CallbacksOfTheMoveSeeTheNewPose) {
  const ReparentCase& c = GetParam();
  GameObject* shelf = Make("Shelf");
  shelf->GetTransform().SetPosition({0, 5, 0});
  shelf->SetActive(false);
  Transform& x = MakeProbe("X", &shelf->GetTransform())->GetTransform();
  x.SetLocalPosition({1, 0, 0});
  // The read matters, as it fills the cached world pose. If the move did not drop that cache,
  // LocalStays would still show (1, 5, 0) instead of (11, 0, 0).
  ExpectNear(x.Position(), {1, 5, 0});  // cached under the old parent
  Transform& stage = Make("Stage")->GetTransform();
  stage.SetPosition({10, 0, 0});

  std::vector<std::pair<Vec3, Vec3>> seen;  // (local, world) in Awake and OnEnable
  Probe::hook = [&](Probe& pr, std::string_view) {
    seen.emplace_back(pr.GetTransform().LocalPosition(), pr.GetTransform().Position());
  };
  x.SetParent(&stage, c.worldPositionStays);
  // Exactly Awake and OnEnable, so both were recorded before SetParent returned.
  ASSERT_EQ(seen.size(), 2u);
  for (auto& [local, world] : seen) {
    ExpectNear(local, c.local);
    ExpectNear(world, c.world);
  }
}

// Stage stands at (10, 0, 0). Keeping the world position (1, 5, 0) gives local (1 - 10, 5, 0), and
// keeping local (1, 0, 0) gives world (11, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Modes, ReparentActivationTest,
    ::testing::Values(ReparentCase{"WorldStays", true, {-9, 5, 0}, {1, 5, 0}},
                      ReparentCase{"LocalStays", false, {1, 0, 0}, {11, 0, 0}}),
    [](const ::testing::TestParamInfo<ReparentCase>& i) { return std::string(i.param.name); });

// Keeps the reports in order of arrival. In these tests the flag is true for the object that was
// moved itself and false for one carried along by an ancestor.
class MoveLog : public engine::TransformObserver {
 public:
  std::vector<std::pair<std::string, bool>> moves;
  void OnMoved(GameObject& go, bool direct) override { moves.emplace_back(go.name, direct); }
  std::vector<std::pair<std::string, bool>> Take() { return std::exchange(moves, {}); }
};

TEST_F(HierarchyTest, MoveReportsReachWatchedDescendantsOncePerCleanPose) {
  using Moves = std::vector<std::pair<std::string, bool>>;
  MoveLog log;
  eng->Provide<engine::TransformObserver>(log);
  Transform& p = Make("P")->GetTransform();
  Transform& c = Make("C", &p)->GetTransform();
  Transform& g = Make("G", &c)->GetTransform();
  Make("U", &p);  // not watched: hears only of its own moves
  c.watched = g.watched = true;
  // Reading G brings the poses up to date along the chain, C included. Without this read, the
  // first move below would have no clean descendant to report.
  g.Position();
  log.Take();

  p.SetLocalPosition({1, 0, 0});
  // U moves along too but is not watched, so it is missing here. P is reported without being
  // watched, since the move is its own.
  EXPECT_EQ(log.Take(), (Moves{{"P", true}, {"C", false}, {"G", false}}));
  p.SetLocalPosition({2, 0, 0});  // nobody read C or G since: no new report
  EXPECT_EQ(log.Take(), (Moves{{"P", true}}));
  ExpectNear(g.Position(), {2, 0, 0});

  p.SetLocalPosition({3, 0, 0});
  EXPECT_EQ(log.Take(), (Moves{{"P", true}, {"C", false}, {"G", false}}));
  g.Position();
  c.SetLocalPosition({0, 1, 0});
  EXPECT_EQ(log.Take(), (Moves{{"C", true}, {"G", false}}));
  c.SetLocalPosition({0, 2, 0});
  // C's own move is reported again, though nobody read its pose in between. G is still out of date
  // from the previous move and stays silent.
  EXPECT_EQ(log.Take(), (Moves{{"C", true}}));
  ExpectNear(g.Position(), {3, 2, 0});

  g.SetParent(&p, true);  // re-parenting always counts as the object's own move
  // The world position is kept, yet the move is reported, because the parent and with it the local
  // pose have changed.
  EXPECT_EQ(log.Take(), (Moves{{"G", true}}));
  ExpectNear(g.Position(), {3, 2, 0});
}


// World poses are refreshed lazily: only what was read since a change is
// told of the next one. Under random moves, re-parents, destroys and reads,
// every read must match the pose worked out from the local poses afresh, and
// the scene's roots must stay the objects without a parent.
TEST_F(HierarchyTest, LazyWorldPosesMatchAFreshProductUnderRandomChanges) {
  // The fixed seed makes a failing round come back on the next run with the same standard library.
  std::mt19937 rng(11);
  // Gives an index from 0 to n - 1. n must not be 0, because n - 1 would wrap round to the largest
  // size_t.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<GameObject*> all;
  // Object 0 must be a root: the list is still empty, and the i == 0 test keeps pick from being
  // called with 0. Later objects become roots about one time in four.
  for (int i = 0; i < 40; ++i)
    all.push_back(Make("T" + std::to_string(i), i == 0 || pick(4) == 0 ? nullptr
                                                                       : &all[pick(all.size())]->GetTransform()));
  // The reference result: multiplies the local matrices from the object up to its root, each
  // parent on the left. It reads local values alone, so it neither uses nor refreshes a cached
  // world pose.
  auto fresh = [](const Transform& t) {
    Mat4 m = Mat4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    for (const Transform* p = t.Parent(); p; p = p->Parent())
      m = Mat4::TRS(p->LocalPosition(), p->LocalRotation(), p->LocalScale()) * m;
    return m;
  };
  for (int round = 0; round < 3000; ++round) {
    Transform& t = all[pick(all.size())]->GetTransform();
    switch (pick(6)) {
      case 0: t.SetLocalPosition({uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)}); break;
      case 1: t.SetLocalEulerAngles({0, uniform(0, 360), uniform(0, 90)}); break;
      case 2: t.SetLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), 1}); break;
      // The chosen parent may be the object itself or one of its descendants. SetParent refuses
      // those, and the tree must stay as it was. The matrix check holds whatever local pose a move
      // leaves, because the reference starts from that same local pose.
      case 3: t.SetParent(pick(5) == 0 ? nullptr : &all[pick(all.size())]->GetTransform(), pick(2) == 0); break;
      case 4:
        // The size test comes first, so a destroy is drawn only while more than 20 objects remain.
        // One destroy may take a whole subtree.
        if (all.size() > 20 && pick(8) == 0) {  // destroyed at the end of the frame
          GameObject* doomed = &t.GetGameObject();
          eng->Destroy(doomed);
          eng->Frame(1 / 60.f);
          // The frame has deleted the object and everything below it, so some pointers in the list
          // now dangle. It is rebuilt from the scene's roots, without touching the old entries.
          all.clear();
          for (GameObject* go : eng->scenes.Active().Roots()) {
            std::vector<GameObject*> stack{go};
            // Walks the tree with a stack of its own. The resulting order differs from the order
            // of creation, which does no harm as objects are picked at random.
            while (!stack.empty()) {
              GameObject* o = stack.back();
              stack.pop_back();
              all.push_back(o);
              for (Transform* c : o->GetTransform().Children()) stack.push_back(&c->GetGameObject());
            }
          }
        }
        break;
      // Some rounds change nothing and just read, so the poses are also checked after reads
      // without a move in between.
      default: break;
    }
    // The scene's roots stay exactly the objects without a parent.
    std::vector<GameObject*> parentless, roots(eng->scenes.Active().Roots());
    for (GameObject* go : all)
      if (!go->GetTransform().Parent()) parentless.push_back(go);
    // Sorted because just the membership is compared, not the order of the roots.
    std::sort(parentless.begin(), parentless.end());
    std::sort(roots.begin(), roots.end());
    ASSERT_EQ(roots, parentless) << "round " << round;
    // Reading three objects leaves the others as they are, so up-to-date and outdated poses mix in
    // the tree. Reading them all each round would hide a change that fails to reach an object
    // below an already outdated one.
    for (int r = 0; r < 3; ++r) {
      const Transform& read = all[pick(all.size())]->GetTransform();
      const Mat4 want = fresh(read);
      const Mat4& got = read.LocalToWorld();
      // An assertion, not an expectation: the first wrong entry ends the test, and the message
      // names the round.
      for (int k = 0; k < 16; ++k) ASSERT_NEAR(got.m[k], want.m[k], 1e-3f) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace coretest
