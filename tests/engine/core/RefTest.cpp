// Weak handles: alive through the frame of a Destroy, null after its flush, after
// a scene unload and after the engine is gone; the single-instance pattern on top.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/Routine.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

// One order of Destroy calls made in a single Update, and which refs must still read non-null once
// that frame is over.
struct DestroyCase {
  const char* name;
  std::vector<std::string> destroy;  // "P", "C" (objects) or "P.probe", in this order
  // The child's probe has no flag of its own: no case destroys it alone, so it shares childAlive.
  bool parentAlive, parentProbeAlive, childAlive;
};

class RefDestroyTest : public CoreTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(RefDestroyTest, RefsReadNullAfterTheFlushAndNotBefore) {
  const DestroyCase& c = GetParam();
  Probe* pp = MakeProbe("P");
  Probe* cp = MakeProbe("C", &pp->GetTransform());
  Ref<GameObject> parent = &pp->GetGameObject(), child = &cp->GetGameObject();
  Ref<Probe> parentProbe = pp, childProbe = cp;
  Ref<Component> asComponent = parentProbe;
  EXPECT_EQ(asComponent.Get(), pp);
  MakeProbe("Watcher");

  // The first flag starts false so that the test fails if Watcher's LateUpdate never runs. The
  // second starts true and is only ever ANDed, so a single null ref seen in an OnDestroy sticks.
  bool allAliveLate = false, allAliveInOnDestroy = true;
  auto allAlive = [&] { return parent && child && parentProbe && childProbe; };
  Probe::hook = [&](Probe& p, std::string_view ev) {
    const std::string& n = p.GetGameObject().name;
    if (n == "P" && ev == "Update") {
      // Get() must still give the object for a repeated entry: in the "Twice" case the second call
      // passes the same P, already destroyed but not yet flushed.
      for (const std::string& d : c.destroy) {
        if (d == "P.probe")
          eng->Destroy(parentProbe.Get());
        else
          eng->Destroy(d == "P" ? parent.Get() : child.Get());
      }
    }
    // Runs later in the frame than P's Update, so the destroys are pending but not flushed.
    if (n == "Watcher" && ev == "LateUpdate") allAliveLate = allAlive();
    if (ev == "OnDestroy") allAliveInOnDestroy = allAliveInOnDestroy && allAlive();
  };
  eng->Frame(0.01f);

  EXPECT_TRUE(allAliveLate);
  EXPECT_TRUE(allAliveInOnDestroy);
  EXPECT_EQ(bool(parent), c.parentAlive);
  EXPECT_EQ(bool(parentProbe), c.parentProbeAlive);
  EXPECT_EQ(bool(child), c.childAlive);
  EXPECT_EQ(bool(childProbe), c.childAlive);
  // Each destroyed component hears OnDestroy exactly once.
  std::map<std::string, int> onDestroy;
  // Journal lines read "frame:object.event", so identical keys mean the same component heard the
  // event twice in one frame.
  for (auto& l : journal)
    if (l.ends_with(".OnDestroy")) ++onDestroy[l];
  std::map<std::string, int> expected;
  // The destroys are requested in frame 1 and flushed in it, hence the "1:" stamp.
  if (!c.parentProbeAlive) expected["1:P.OnDestroy"] = 1;
  if (!c.childAlive) expected["1:C.OnDestroy"] = 1;
  EXPECT_EQ(onDestroy, expected);

  eng->Frame(0.01f);  // the survivors run on
  EXPECT_EQ(journal.back(), "2:Watcher.LateUpdate");
}

// Destroying P takes its child along, while destroying only P's probe leaves both objects and the
// child's probe alive. The last three cases overlap their destroys, and still expect one OnDestroy
// per component.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefDestroyTest,
    ::testing::Values(DestroyCase{"Object", {"P"}, false, false, false},
                      DestroyCase{"Component", {"P.probe"}, true, false, true},
                      DestroyCase{"Child", {"C"}, true, true, false},
                      DestroyCase{"ComponentThenObject", {"P.probe", "P"}, false, false, false},
                      DestroyCase{"ChildThenParent", {"C", "P"}, false, false, false},
                      DestroyCase{"Twice", {"P", "P"}, false, false, false}),
    [](const ::testing::TestParamInfo<DestroyCase>& i) { return std::string(i.param.name); });

class RefTest : public CoreTest {};

TEST_F(RefTest, SceneUnloadNullsRefsToItsObjectsButNotToKeptOnes) {
  templates.scenes[0] = [](Scene& s) {
    GameObject* home = BuildProbe(s, "Home");
    BuildProbe(s, "Panel", &home->GetTransform(), /*active*/ false);
    BuildProbe(s, "Keeper");
  };
  templates.scenes[1] = [](Scene& s) { BuildProbe(s, "Game"); };
  LoadNow(0);
  Ref<GameObject> home = eng->scenes.FindByPath("/Home");
  Ref<GameObject> panel = eng->scenes.FindByPath("/Home/Panel");
  Ref<Probe> panelProbe = panel->GetComponent<Probe>();
  Ref<GameObject> keeper = eng->scenes.FindByPath("/Keeper");
  // Keeper must be marked before the next load, which unloads everything else from scene 0.
  eng->scenes.DontDestroyOnLoad(*keeper);
  eng->Frame(0.01f);
  ASSERT_TRUE(home && panel && panelProbe);

  // The load is only requested here; the Frame call below carries it out, and the old objects are
  // gone when it returns.
  eng->scenes.LoadScene(1);
  eng->Frame(0.01f);
  EXPECT_FALSE(home);
  EXPECT_FALSE(panel);
  EXPECT_FALSE(panelProbe);
  EXPECT_TRUE(keeper);
  EXPECT_TRUE(eng->scenes.FindByPath("/Game"));
  // The panel never woke, so it is not told of its end either.
  EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [](const std::string& l) {
    return l.find(":Panel.") != std::string::npos;
  }));
  // Home was awake, so it does hear OnDestroy, once, in the frame of the load.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "2:Home.OnDestroy"), 1);
}

// Never finishes by itself, so only the end of its owner or of the engine can release it.
engine::Routine Forever(Probe& p) {
  for (;;) {
    co_await engine::Seconds{1.f};
    p.Record("Tick");
  }
}

TEST_F(RefTest, RefsReadNullOnceTheEngineIsGone) {
  Probe* p = MakeProbe("P");
  Probe* child = MakeProbe("Child", &p->GetTransform());
  Ref<GameObject> go = &p->GetGameObject();
  Ref<Probe> probe = p, childProbe = child;
  // Instance is static and can carry over from another test; it must be null for the Manager made
  // below to take the place.
  Manager::Instance = nullptr;
  Make("M")->AddComponent<Manager>();
  ASSERT_TRUE(Manager::Instance);
  // Left pending at teardown: a routine, a delayed call and a destroy.
  p->StartRoutine(Forever(*p));
  // Due after 5 s, while only 0.01 s is run before teardown.
  p->Invoke(&Probe::Ping, 5.f);
  eng->Frame(0.01f);
  // No frame follows, so this destroy is still queued when the engine goes.
  eng->Destroy(&child->GetGameObject());

  // The refs are locals and outlive the engine, so they must read null instead of pointing into
  // freed objects.
  eng.reset();
  EXPECT_FALSE(go);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(childProbe);
  EXPECT_FALSE(Manager::Instance);
}

TEST_F(RefTest, InstanceIsClearedOnlyByTheInstanceItself) {
  templates.scenes[1] = [](Scene& s) {
    GameObject* m = s.CreateGameObject("Duplicate", nullptr, true);
    // Looks the type up by its registered name, as no Manager type is named at compile time here;
    // Find must succeed because the result is dereferenced.
    m->AddComponent(*engine::TypeRegistry::Global().Find("Manager"));
  };
  Manager* first = Make("First")->AddComponent<Manager>();
  // Without this, loading scene 1 would unload the first Manager and the duplicate would rightly
  // become the instance.
  eng->scenes.DontDestroyOnLoad(first->GetGameObject());
  EXPECT_EQ(Manager::Instance.Get(), first);

  // A duplicate made at run time, and one that comes with a scene, destroy themselves.
  Ref<Manager> second = Make("Second")->AddComponent<Manager>();
  // The duplicate is already marked destroyed when AddComponent returns, yet the ref still reads,
  // because the flush has not run.
  EXPECT_TRUE(second->GetGameObject().IsDestroyed());
  eng->scenes.LoadScene(1);
  eng->Frame(0.01f);
  EXPECT_FALSE(second);
  // The scene's duplicate first exists during the previous frame; this one makes sure its destroy
  // has been flushed too.
  eng->Frame(0.01f);
  EXPECT_EQ(eng->scenes.FindByPath("/Duplicate"), nullptr);
  // The end of two duplicates must not have cleared the instance, which belongs to the first.
  EXPECT_EQ(Manager::Instance.Get(), first);

  eng->Destroy(&first->GetGameObject());
  EXPECT_EQ(Manager::Instance.Get(), first);  // until the end of the frame
  eng->Frame(0.01f);
  EXPECT_FALSE(Manager::Instance);

  // With none left, a new one takes over.
  Manager* next = Make("Next")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance.Get(), next);
}

}  // namespace
}  // namespace coretest
