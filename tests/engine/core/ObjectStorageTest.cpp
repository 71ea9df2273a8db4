// Objects keep their parts compactly (components inside the object until
// there are more than two, names shared by a template's copies, handle slots
// taken on first use, activation without a handle per object); callers see
// the same behaviour as with a list, a string and a slot of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Prototype.h"
#include "tests/engine/core/CoreTestKit.h"

namespace coretest {
namespace {

class ObjectStorageTest : public CoreTest {};

std::vector<std::string> Notes(const GameObject& go) {
  std::vector<std::string> out;
  for (const auto& c : go.Components()) out.push_back(static_cast<const Probe&>(*c).note);
  return out;
}

TEST_F(ObjectStorageTest, ComponentsKeepTheirOrderPastTwoAndAfterRemovals) {
  GameObject* go = Make("Many");
  std::vector<Probe*> probes;
  for (int i = 0; i < 5; ++i) {
    probes.push_back(go->AddComponent<Probe>());
    probes.back()->note = std::to_string(i);
  }
  EXPECT_EQ(Notes(*go), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  eng->Destroy(probes[0]);
  eng->Destroy(probes[3]);
  eng->Frame(0.01f);
  EXPECT_EQ(Notes(*go), (std::vector<std::string>{"1", "2", "4"}));
  EXPECT_EQ(go->GetComponent<Probe>(), probes[1]);
  // Back to one, then growing again from the object's own places.
  eng->Destroy(probes[1]);
  eng->Destroy(probes[4]);
  eng->Frame(0.01f);
  EXPECT_EQ(Notes(*go), (std::vector<std::string>{"2"}));
  go->AddComponent<Probe>()->note = "5";
  go->AddComponent<Probe>()->note = "6";
  EXPECT_EQ(Notes(*go), (std::vector<std::string>{"2", "5", "6"}));
}

TEST_F(ObjectStorageTest, CopiesOfATemplateHaveItsNamesAndRenameAlone) {
  Scene& scene = eng->scenes.Active();
  GameObject* root = BuildProbe(scene, "Hat");
  BuildProbe(scene, "Brim", &root->GetTransform());
  eng->lifecycle.FinishBuild(*root);
  const auto prototype = engine::Prototype::Record(*root);
  ASSERT_NE(prototype, nullptr);
  GameObject* a = prototype->Build(scene, nullptr);
  GameObject* b = prototype->Build(scene, nullptr);
  eng->lifecycle.FinishBuild(*a);
  eng->lifecycle.FinishBuild(*b);
  a->name = "Renamed";
  EXPECT_EQ(a->Path(), "/Renamed");
  EXPECT_EQ(b->Path(), "/Hat");
  EXPECT_EQ(root->name, "Hat");
  EXPECT_EQ(b->GetTransform().Find("Brim")->GetGameObject().Path(), "/Hat/Brim");
  EXPECT_EQ(a->GetTransform().GetChild(0)->GetGameObject().name, "Brim");
}

TEST_F(ObjectStorageTest, SharedTagsOutliveNoneOfTheirHoldersAndComeBackAnew) {
  std::vector<GameObject*> hats;
  for (int i = 0; i < 3; ++i) {
    hats.push_back(Make("Hat"));
    hats.back()->SetTag("cream");
  }
  hats[1]->SetTag("Untagged");
  EXPECT_TRUE(hats[0]->CompareTag("cream"));
  EXPECT_EQ(hats[1]->Tag(), "Untagged");
  for (GameObject* h : hats) eng->Destroy(h);
  eng->Frame(0.01f);
  EXPECT_EQ(eng->scenes.FindWithTag("cream"), nullptr);
  GameObject* again = Make("Again");
  again->SetTag(std::string("cr") + "eam");
  EXPECT_EQ(eng->scenes.FindWithTag("cream"), again);
  EXPECT_EQ(again->Tag(), "cream");
  const engine::SharedText a("cream"), b(std::string("cream")), c("crema");
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(c.str(), "crema");
}

TEST_F(ObjectStorageTest, AHandleFirstTakenAfterDestroyReadsNullAfterTheFlush) {
  GameObject* quiet = Make("NeverReferred");
  GameObject* late = Make("ReferredLate");
  eng->Destroy(quiet);
  eng->Destroy(late);
  Ref<GameObject> ref = late;  // its first handle, in the frame of its Destroy
  EXPECT_EQ(ref.Get(), late);
  eng->Frame(0.01f);
  EXPECT_EQ(ref.Get(), nullptr);
  // Slots freed and taken again do not bring the old handle back.
  std::vector<Ref<GameObject>> fresh;
  for (int i = 0; i < 4; ++i) fresh.emplace_back(Make("Fresh" + std::to_string(i)));
  EXPECT_EQ(ref.Get(), nullptr);
  for (auto& r : fresh) EXPECT_NE(r.Get(), nullptr);
}

TEST_F(ObjectStorageTest, AnObjectDeletedWhileItsBuildGoesLiveGetsNoFurtherCallbacks) {
  Scene& scene = eng->scenes.Active();
  GameObject* root = BuildProbe(scene, "Root");
  BuildProbe(scene, "First", &root->GetTransform());
  GameObject* doomed = BuildProbe(scene, "Doomed", &root->GetTransform());
  BuildProbe(scene, "Last", &root->GetTransform());
  Probe::hook = [&](Probe& p, std::string_view ev) {
    if (p.GetGameObject().name == "First" && ev == "Awake") eng->lifecycle.AbortBuild(*doomed);
  };
  eng->lifecycle.FinishBuild(*root);
  EXPECT_EQ(Take(), (std::vector<std::string>{"0:Root.Awake", "0:First.Awake", "0:Last.Awake", "0:Root.OnEnable",
                                              "0:First.OnEnable", "0:Last.OnEnable"}));
  EXPECT_EQ(root->GetTransform().ChildCount(), 2);
  eng->Frame(0.01f);
  for (const std::string& line : Take()) EXPECT_EQ(line.find("Doomed"), std::string::npos) << line;
}

TEST_F(ObjectStorageTest, AComponentDeletedBeforeItsFirstStartNeverStarts) {
  // One made in an Update and destroyed in the same frame's LateUpdate (deleted
  // by the flush), one deleted at once by an aborted build: both were waiting
  // for their Start.
  MakeProbe("Host");
  Probe* gone = nullptr;
  Probe::hook = [&](Probe& p, std::string_view ev) {
    if (p.GetGameObject().name != "Host" || p.GetEngine().clock.frameCount != 0) return;
    if (ev == "Update") gone = MakeProbe("Gone");
    if (ev == "LateUpdate") eng->Destroy(gone);
  };
  GameObject* aborted = BuildProbe(eng->scenes.Active(), "Aborted");
  eng->lifecycle.FinishBuild(*aborted);
  eng->lifecycle.AbortBuild(*aborted);
  Frames(2, 0.01f);
  for (const std::string& line : Take()) {
    EXPECT_EQ(line.find("Aborted.Start"), std::string::npos) << line;
    EXPECT_EQ(line.find("Gone.Start"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace coretest
