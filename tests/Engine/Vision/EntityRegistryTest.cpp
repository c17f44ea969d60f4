// The game's entity list at the size of a level: membership, creation order and weak
// references through every road of disposal, with entities that come and go in
// between, and memory of gone entities handed to new ones.
#include "VisionTestSupport.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Vision/VWeakRef.h"

namespace {
// Checks the game's list against the entities the test expects, in creation order.
void ExpectListed(const std::vector<TestEntity*>& expected) {
  const std::vector<VisBaseEntity_cl*>& list = Vision::Game.GetEntities();
  ASSERT_EQ(list.size(), expected.size());
  ASSERT_EQ(Vision::Game.GetEntityCount(), (int)expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(list[i], expected[i]) << "slot " << i;
    ASSERT_TRUE(Vision::Game.IsEntityInGame(expected[i])) << "slot " << i;
  }
}

}  // namespace

TEST_F(EngineTest, ALevelsWorthOfEntitiesKeepsOrderAndMembershipThroughEveryDisposal) {
  struct Made {
    TestEntity* entity;
    VTestHandle<TestEntity> ref;
    int road;  // 0 stays, 1 removed (frame end), 2 destroyed behind the game's back, 3 removed and then destroyed
  };
  std::vector<Made> made;
  std::vector<const VisBaseEntity_cl*> gone;  // addresses only compared, never followed
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3000; ++i) {
      TestEntity* e = Create();
      made.push_back({e, VTestHandle<TestEntity>(e), (i * 7 + round) % 4});
    }
    for (Made& m : made) {
      if (!m.entity) continue;
      if (m.road == 1 || m.road == 3) m.entity->Remove();
      if (m.road == 2 || m.road == 3) m.entity->Release();
    }
    Vision::RunFrame(0.1f);
    std::vector<TestEntity*> expected;
    for (Made& m : made) {
      if (!m.entity) continue;
      if (m.road == 0) {
        QV_SKIP_IF_TAKEN(m.ref);  // one that stays goes only with a level change of the host's
        expected.push_back(m.entity);
        EXPECT_EQ(m.ref.Get(), m.entity);
      } else {
        EXPECT_EQ(m.ref.Get(), nullptr);
        gone.push_back(m.entity);
        m.entity = nullptr;
      }
    }
    ExpectListed(expected);
    // A gone entity's address is either not in the game or belongs to a new entity now.
    std::set<const VisBaseEntity_cl*> listed(expected.begin(), expected.end());
    for (const VisBaseEntity_cl* g : gone) ASSERT_EQ(Vision::Game.IsEntityInGame(g), listed.count(g) != 0);
    // Some of those that stayed go in the next round, by the roads in turn.
    int n = 0;
    for (Made& m : made)
      if (m.entity && ++n % 3 == 0) m.road = 1 + (n / 3) % 3;
  }
  // The scene's end: everything goes, every handle is cleared.
  Vision::Game.DisposeAllEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  for (const Made& m : made) EXPECT_EQ(m.ref.Get(), nullptr);
  for (const VisBaseEntity_cl* g : gone) EXPECT_FALSE(Vision::Game.IsEntityInGame(g));
  EXPECT_EQ(TestEntity::s_iAlive, 0);
}

TEST_F(EngineTest, AnEntityMadeInAGoneEntitysMemoryDoesNotReviveItsHandles) {
  // Each road of disposal, then a new entity in the same memory.
  for (int road = 0; road < 3; ++road) {
    SCOPED_TRACE(road);
    TestEntity* before = Create();
    VisBaseEntity_cl* old = Vision::Game.CreateEntity("SlotEntity", hkvVec3(0, 0, 0));
    ASSERT_NE(old, nullptr);
    TestEntity* after = Create();
    VWeakRef<VisBaseEntity_cl> oldRef(old);
    const VisBaseEntity_cl* oldAddress = old;
    if (road == 0) {
      old->Remove();
      Vision::RunFrame(0.1f);
    } else if (road == 1) {
      Vision::Game.DisposeAllEntities();
      before = after = nullptr;
    } else {
      old->Release();  // destroyed behind the game's back
    }
    EXPECT_EQ(oldRef.Get(), nullptr);
    EXPECT_FALSE(Vision::Game.IsEntityInGame(oldAddress));
    VisBaseEntity_cl* reused = Vision::Game.CreateEntity("SlotEntity", hkvVec3(0, 0, 0));
    ASSERT_EQ(reused, oldAddress);
    EXPECT_EQ(oldRef.Get(), nullptr);
    EXPECT_TRUE(Vision::Game.IsEntityInGame(reused));
    VWeakRef<VisBaseEntity_cl> fresh(reused);
    EXPECT_EQ(fresh.Get(), reused);
    std::vector<VisBaseEntity_cl*> expected;
    for (VisBaseEntity_cl* e : {(VisBaseEntity_cl*)before, (VisBaseEntity_cl*)after, reused})
      if (e) expected.push_back(e);
    EXPECT_EQ(Vision::Game.GetEntities(), expected);
    Vision::Game.DisposeAllEntities();
    EXPECT_EQ(fresh.Get(), nullptr);
    EXPECT_FALSE(Vision::Game.IsEntityInGame(reused));
  }
}
