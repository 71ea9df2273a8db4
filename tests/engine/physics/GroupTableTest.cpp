#include "engine/physics/collision/GroupTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/LogCapture.h"

namespace engine::collision {
namespace {

// A table with lone colliders (unit boxes) and bodies (one leaf of bounds in
// their trees) placed along x, so that groups a unit apart overlap.
class GroupTableTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject& root = *engine.scenes.Active().CreateGameObject("root", nullptr);
  Rigidbody body;  // stands for any body: the table only asks whether there is one
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  GroupTable table;

  CollisionGroup& Lone(GroupTable& t, float x, uint32_t layers, uint32_t pairsWith) {
    CollisionGroup& g = t.New(nullptr, root);
    g.object.setCollisionShape(&box);
    return Place(g, x, layers, pairsWith);
  }
  CollisionGroup& Body(GroupTable& t, float x, uint32_t layers, uint32_t pairsWith) {
    CollisionGroup& g = t.New(&body, root);
    g.tree.insert(btDbvtVolume::FromCE(btVector3(0, 0, 0), btVector3(0.5f, 0.5f, 0.5f)), nullptr);
    return Place(g, x, layers, pairsWith);
  }
  static CollisionGroup& Place(CollisionGroup& g, float x, uint32_t layers, uint32_t pairsWith) {
    g.world.setOrigin(btVector3(x, 0, 0));
    g.layers = layers;
    g.pairsWith = pairsWith;
    return g;
  }
  // The ids of the groups in Bullet's world, in the order they joined it.
  static std::vector<uint32_t> InWorld(GroupTable& t) {
    std::vector<uint32_t> ids;
    const btCollisionObjectArray& objects = t.World().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
      ids.push_back(static_cast<CollisionGroup*>(objects[i]->getUserPointer())->id);
    return ids;
  }
};

// Groups are numbered in the order they are made; a deleted group's id is no
// longer found (queues holding it skip it) and it has left Bullet's world.
TEST_F(GroupTableTest, NumbersGroupsAndForgetsDeletedOnes) {
  CollisionGroup& a = Lone(table, 0, 1, 1);
  CollisionGroup& b = Body(table, 5, 1, 1);
  CollisionGroup& c = Lone(table, 10, 1, 1);
  EXPECT_EQ(a.id, 1u);
  EXPECT_EQ(b.id, 2u);
  EXPECT_EQ(c.id, 3u);
  EXPECT_EQ(table.Find(2), &b);
  EXPECT_EQ(b.object.getUserPointer(), &b);
  table.Join(b);
  table.Join(c);
  table.FlushAdds();
  ASSERT_TRUE(b.inWorld);
  table.QueueSync(a);
  table.QueueSync(b);
  table.QueuePairs(b);
  table.Delete(b);
  EXPECT_EQ(table.Find(2), nullptr);
  EXPECT_EQ(InWorld(table), (std::vector<uint32_t>{3}));
  std::vector<uint32_t> synced, paired;
  table.TakeSyncs([&](CollisionGroup& g) { synced.push_back(g.id); });
  table.TakePairs([&](CollisionGroup& g) { paired.push_back(g.id); });
  EXPECT_EQ(synced, (std::vector<uint32_t>{1}));
  EXPECT_TRUE(paired.empty());
  EXPECT_FALSE(table.PairsQueued());
  EXPECT_EQ(Lone(table, 0, 1, 1).id, 4u) << "ids are never reused";
}

// A group is queued once until its queue is taken, in the order queued; then
// it can be queued again.
TEST_F(GroupTableTest, QueuesAGroupOnceUntilTaken) {
  CollisionGroup& a = Lone(table, 0, 1, 1);
  CollisionGroup& b = Lone(table, 5, 1, 1);
  for (CollisionGroup* g : {&b, &a, &b, &a}) {
    table.QueueSync(*g);
    table.QueuePairs(*g);
  }
  std::vector<uint32_t> synced, paired;
  table.TakeSyncs([&](CollisionGroup& g) {
    EXPECT_FALSE(g.queued);
    synced.push_back(g.id);
  });
  table.TakePairs([&](CollisionGroup& g) {
    EXPECT_FALSE(g.pairsDirty);
    paired.push_back(g.id);
  });
  EXPECT_EQ(synced, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(paired, (std::vector<uint32_t>{2, 1}));
  table.QueueSync(a);
  synced.clear();
  table.TakeSyncs([&](CollisionGroup& g) { synced.push_back(g.id); });
  EXPECT_EQ(synced, (std::vector<uint32_t>{1}));
}

// Groups that joined since the last flush enter Bullet's world in the fixed
// shuffle, the same in every table; one joined twice enters once, one that
// left before the flush does not, and one whose bounds are not usable stays out.
TEST_F(GroupTableTest, JoinsBulletsWorldInItsFixedShuffle) {
  testing_support::LogCapture errors;
  GroupTable other;
  std::vector<CollisionGroup*> groups;
  for (int i = 0; i < 12; ++i) {
    groups.push_back(&Lone(table, static_cast<float>(3 * i), 1, 1));
    Lone(other, static_cast<float>(3 * i), 1, 1);
  }
  for (int i = 0; i < 12; ++i) {
    table.Join(*groups[i]);
    table.Join(*groups[i]);
    other.Join(*other.Find(groups[i]->id));
  }
  table.Leave(*groups[4]);
  other.Leave(*other.Find(5));
  groups[7]->world.setOrigin(btVector3(2e6f, 0, 0));
  other.Find(8)->world.setOrigin(btVector3(2e6f, 0, 0));
  table.FlushAdds();
  other.FlushAdds();

  std::vector<uint32_t> expected;
  for (uint32_t id = 1; id <= 12; ++id) expected.push_back(id);
  uint32_t state = 12345;
  Shuffle(expected, state);
  ASSERT_FALSE(std::is_sorted(expected.begin(), expected.end()));
  expected.erase(std::remove_if(expected.begin(), expected.end(),
                                [](uint32_t id) { return id == 5 || id == 8; }),
                 expected.end());
  EXPECT_EQ(InWorld(table), expected);
  EXPECT_EQ(InWorld(other), expected);
  EXPECT_TRUE(groups[7]->outOfRange);
  EXPECT_FALSE(groups[7]->inWorld);
  EXPECT_TRUE(groups[7]->wanted) << "it joins once its bounds are usable again";
  EXPECT_EQ(errors.size(), 2u) << "each table logs its group out of range once";
}

// Bullet's pairs keep only groups of which one is a body and whose layers
// pair; a group leaving again and rejoining is paired afresh.
TEST_F(GroupTableTest, PairsOnlyBodiesWithColliderLayersTheyPairWith) {
  const uint32_t one = LayerMatrix::Bit(1), two = LayerMatrix::Bit(2);
  CollisionGroup& stack = Body(table, 0, one, two);
  CollisionGroup& machine = Lone(table, 0.5f, two, one);
  CollisionGroup& other = Lone(table, 0.6f, two, one);  // lone with lone: never a pair
  CollisionGroup& apart = Lone(table, 0.7f, one, one);  // layers that do not pair with the body's
  for (CollisionGroup* g : {&stack, &machine, &other, &apart}) table.Join(*g);
  table.FlushAdds();
  auto pairs = [&] {
    table.FindPairs();
    std::vector<std::pair<uint32_t, uint32_t>> out;
    btBroadphasePairArray& found = table.Pairs();
    for (int i = 0; i < found.size(); ++i) {
      auto id = [](btBroadphaseProxy* p) {
        return static_cast<CollisionGroup*>(static_cast<btCollisionObject*>(p->m_clientObject)->getUserPointer())->id;
      };
      out.emplace_back(std::min(id(found[i].m_pProxy0), id(found[i].m_pProxy1)),
                       std::max(id(found[i].m_pProxy0), id(found[i].m_pProxy1)));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(pairs(), (Pairs{{stack.id, machine.id}, {stack.id, other.id}}));

  table.StandOut(machine);
  EXPECT_EQ(pairs(), (Pairs{{stack.id, other.id}}));
  table.Return(machine);
  table.FlushAdds();
  EXPECT_EQ(pairs(), (Pairs{{stack.id, machine.id}, {stack.id, other.id}}));
  table.Rejoin(machine);
  EXPECT_FALSE(machine.inWorld);
  table.FlushAdds();
  EXPECT_TRUE(machine.inWorld);
  EXPECT_EQ(pairs(), (Pairs{{stack.id, machine.id}, {stack.id, other.id}}));
}

}  // namespace
}  // namespace engine::collision
