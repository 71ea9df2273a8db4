#include "engine/physics/collision/MoveQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/TransformObserver.h"
#include "engine/physics/collision/ObjectTable.h"

namespace engine::collision {
namespace {

// Objects of a scene, a queue that hears of deleted objects as a world's
// does, and what it hands back: the names of the objects taken in directly
// and of those handed over as indirect moves.
class MoveQueueTest : public ::testing::Test, public TransformObserver {
 protected:
  Engine engine;
  ObjectTable table;
  MoveQueue queue;
  std::vector<std::string> indirect;
  int finds = 0;

  MoveQueueTest() { engine.Provide<TransformObserver>(*this); }
  ~MoveQueueTest() override { engine.Withdraw<TransformObserver>(*this); }
  void OnMoved(GameObject&, bool) override {}
  void OnDeleted(GameObject& go) override { queue.Forget(go); }

  GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
    return *engine.scenes.Active().CreateGameObject(name, parent ? &parent->GetTransform() : nullptr);
  }
  std::vector<std::string> Take(MoveQueue& q) {
    std::vector<Move>& moves = q.Take(
        [this](GameObject* go) {
          ++finds;
          return table.Find(go);
        },
        [this](GameObject& go) { indirect.push_back(go.name); });
    std::vector<std::string> names;
    for (const Move& m : moves) names.push_back(m.go->name);
    return names;
  }
  std::vector<std::string> Take() { return Take(queue); }
  static std::string Numbered(int i) {
    std::string name = "o";
    name += std::to_string(i);
    return name;
  }
};

// An object moved directly several times in a batch is taken in once, where
// its first move came; indirect moves are handed over in their own order,
// and each move carries its object's parent and entry.
TEST_F(MoveQueueTest, TakesAnObjectMovedTwiceOnceInArrivalOrder) {
  GameObject& root = Make("root");
  GameObject& a = Make("a", &root);
  GameObject& b = Make("b");
  GameObject& c = Make("c");
  ObjectInfo& entry = table[&a];
  queue.Add(b, true);
  queue.Add(a, true);
  queue.Add(b, true);
  queue.Add(c, false);
  queue.Add(a, false);
  queue.Add(c, true);
  queue.Add(a, true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(indirect, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(finds, 3) << "each object taken in is looked up once";
  EXPECT_TRUE(queue.Empty());
  const std::vector<Move>& moves = queue.Take([](GameObject*) { return nullptr; }, [](GameObject&) {});
  EXPECT_TRUE(moves.empty()) << "nothing new came";

  queue.Add(a, true);
  const std::vector<Move>& again = queue.Take([&](GameObject* go) { return table.Find(go); }, [](GameObject&) {});
  ASSERT_EQ(again.size(), 1u) << "a new batch takes the object again";
  EXPECT_EQ(again[0].parent, &root.GetTransform());
  EXPECT_EQ(again[0].info, &entry);
  EXPECT_EQ(again[0].lazy, nullptr);
  EXPECT_EQ(again[0].owner, nullptr);
}

// Moves of objects that are gone, being destroyed or inactive are dropped,
// direct or not.
TEST_F(MoveQueueTest, DropsMovesOfObjectsGoneDestroyedOrInactive) {
  GameObject& kept = Make("kept");
  GameObject& off = Make("off");
  GameObject& dying = Make("dying");
  GameObject& gone = Make("gone");
  queue.Add(gone, true);
  queue.Add(kept, true);
  queue.Add(gone, false);
  engine.Destroy(&gone);
  engine.Frame(0.01f);  // deleted at the end of the frame
  off.SetActive(false);
  engine.Destroy(&dying);
  for (GameObject* go : {&off, &dying, &kept}) {
    queue.Add(*go, true);
    queue.Add(*go, false);
  }
  EXPECT_EQ(Take(), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(indirect, (std::vector<std::string>{"kept"}));
}

// The batch being taken in knows which objects it moved; a later batch, or
// another world's, does not count them. Held-back moves come after and are
// forgotten by the next batch.
TEST_F(MoveQueueTest, ABatchKnowsItsOwnMovesAndHoldsBackDeferredOnes) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  queue.Add(a, true);
  queue.Add(b, false);
  ASSERT_EQ(Take(), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(queue.MovedNow(a));
  EXPECT_FALSE(queue.MovedNow(b)) << "an indirect move is not a direct one";
  queue.Defer(Move{&a, nullptr, nullptr, nullptr, nullptr, true});
  ASSERT_EQ(queue.Deferred().size(), 1u);
  EXPECT_EQ(queue.Deferred()[0].go, &a);

  MoveQueue other;
  other.Add(b, true);
  EXPECT_EQ(Take(other), (std::vector<std::string>{"b"}));
  EXPECT_FALSE(other.MovedNow(a)) << "another world's batch has its own number";
  EXPECT_TRUE(queue.MovedNow(a));

  queue.Add(b, true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b"})) << "taken again in this queue's new batch";
  EXPECT_FALSE(queue.MovedNow(a));
  EXPECT_TRUE(queue.Deferred().empty());
}

// Past kMany moves the queue says so (the scene then fetches ahead); the
// order and the deduplication stay the same.
TEST_F(MoveQueueTest, ManyMovesKeepTheirOrder) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 300; ++i) objects.push_back(&Make(Numbered(i)));
  std::vector<std::string> expected;
  for (int i = 299; i >= 0; --i) {
    queue.Add(*objects[i], true);
    queue.Add(*objects[(i * 7) % 300], true);
  }
  std::vector<std::string> taken = Take();
  EXPECT_TRUE(queue.Many());
  ASSERT_EQ(taken.size(), 300u);
  std::vector<bool> seen(300);
  for (int i = 299; i >= 0; --i)
    for (int j : {i, (i * 7) % 300})
      if (!seen[j]) {
        seen[j] = true;
        expected.push_back(Numbered(j));
      }
  EXPECT_EQ(taken, expected);
}

// The table its moves look entries up in: entries keep their places as it
// grows over many blocks, freed ones are taken again, and an object whose
// entry was freed, or which another table numbered, finds none here.
TEST_F(MoveQueueTest, ObjectEntriesHoldAcrossBlocksAndFreedOnesAreReused) {
  std::vector<GameObject*> objects;
  std::vector<ObjectInfo*> entries;
  for (int i = 0; i < 1000; ++i) {
    objects.push_back(&Make(Numbered(i)));
    entries.push_back(&table[objects.back()]);
  }
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(table.Find(objects[i]), entries[i]) << i;
    EXPECT_EQ(entries[i]->object, objects[i]);
  }
  table.Erase(*entries[700]);
  EXPECT_EQ(table.Find(objects[700]), nullptr);
  GameObject& late = Make("late");
  EXPECT_EQ(&table[&late], entries[700]) << "the freed entry is taken again";
  EXPECT_EQ(table.Find(objects[700]), nullptr) << "its old object no longer matches";
  ObjectTable other;
  other[objects[3]];
  EXPECT_EQ(table.Find(objects[3]), nullptr) << "numbered by another table";
  EXPECT_EQ(table.Find(objects[999]), entries[999]);
}

}  // namespace
}  // namespace engine::collision
